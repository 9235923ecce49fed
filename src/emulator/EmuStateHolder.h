#pragma once
// Per-family state records of a device or of a driver object: one record per type, built
// from its owner the first time a family asks for it. The owner guards it with its lock.
#include <map>
#include <memory>
#include <typeindex>

template <typename Base> class TEmuStateStore {
public:
    template <typename S, typename Owner> S& get(Owner& owner)
    {
        auto& slot = FStates[std::type_index(typeid(S))];
        if (!slot)
            slot = std::make_unique<S>(owner);
        return static_cast<S&>(*slot);
    }

private:
    std::map<std::type_index, std::unique_ptr<Base>> FStates;
};
