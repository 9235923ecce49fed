/*
 * Holds scripted answers for each driver method as a list of scoped scripts, each with a queue, an
 * optional standing answer and a delay. Setters find or create the script for the exact scope
 * under FLock. take() ranks the scripts that match one call by specificity. FAny lets take()
 * return without locking when nothing is set.
 */
#include "EmuScripts.h"

#include <algorithm>

TEmuScripts::TScript& TEmuScripts::script(TFendrixMember method, TEmuScope scope)
{
    // Callers must hold FLock. The match is exact on both fields, so a -1 scope and a set scope
    // are separate scripts.
    auto& list = FScripts[int(method)];
    for (auto& s : list)
        if (s.scope.device == scope.device && s.scope.object == scope.object)
            return s;
    list.append(TScript {scope, {}, std::nullopt, 0});
    FAny = true;
    return list.last();
}

int TEmuScripts::specificity(const TEmuScope& scope)
{
    // Object outweighs device: object only gives 2, device only gives 1, both give 3, neither
    // gives 0.
    return (scope.object >= 0 ? 2 : 0) + (scope.device >= 0 ? 1 : 0);
}

void TEmuScripts::next(TFendrixMember method, const QList<TEmuAnswer>& answers, TEmuScope scope)
{
    std::lock_guard guard(FLock);
    auto& s = script(method, scope);
    for (const auto& answer : answers)
        s.queue.enqueue(answer);
}

void TEmuScripts::next(TFendrixMember method, int code, int count, TEmuScope scope)
{
    // A negative count queues nothing but still creates the script and sets FAny.
    next(method, QList<TEmuAnswer>(qMax(0, count), TEmuAnswer::Code(code)), scope);
}

void TEmuScripts::pass(TFendrixMember method, int count, TEmuScope scope)
{
    next(method, QList<TEmuAnswer>(qMax(0, count), TEmuAnswer::Pass()), scope);
}

void TEmuScripts::always(TFendrixMember method, TEmuAnswer answer, TEmuScope scope)
{
    std::lock_guard guard(FLock);
    script(method, scope).always = std::move(answer);
}

void TEmuScripts::delay(TFendrixMember method, int ms, TEmuScope scope)
{
    std::lock_guard guard(FLock);
    script(method, scope).delayMs = ms;
}

void TEmuScripts::clear(TFendrixMember method)
{
    std::lock_guard guard(FLock);
    // FAny is recomputed from the methods that remain.
    FScripts.remove(int(method));
    FAny = !FScripts.isEmpty();
}

void TEmuScripts::clear()
{
    std::lock_guard guard(FLock);
    FScripts.clear();
    FAny = false;
}

int TEmuScripts::pending(TFendrixMember method, TEmuScope scope) const
{
    std::lock_guard guard(FLock);
    for (const auto& s : FScripts.value(int(method)))
        if (s.scope.device == scope.device && s.scope.object == scope.object)
            return int(s.queue.size());
    return 0;
}

TEmuScriptTake TEmuScripts::take(TFendrixMember method, int object, int device)
{
    TEmuScriptTake result;
    // This atomic read happens before the lock is taken.
    if (!FAny)
        return result;
    std::lock_guard guard(FLock);
    auto it = FScripts.find(int(method));
    if (it == FScripts.end())
        return result;
    // The most specific matching script that has an answer: its queue first, then "always".
    QList<TScript*> matching;
    for (auto& s : *it)
        if ((s.scope.object < 0 || s.scope.object == object) && (s.scope.device < 0 || s.scope.device == device))
            matching.append(&s);
    // stable_sort keeps scripts of equal specificity in the order they were created.
    std::stable_sort(matching.begin(), matching.end(),
        [](const TScript* a, const TScript* b) { return specificity(a->scope) > specificity(b->scope); });
    // The delay comes from the most specific script with a positive delay, whichever script gives
    // the answer.
    for (TScript* s : matching)
        if (s->delayMs > 0) {
            result.delayMs = s->delayMs;
            break;
        }
    // The first script with a queued or standing answer decides; a pass leaves the answer empty
    // and stops the search.
    for (TScript* s : matching) {
        if (!s->queue.isEmpty()) {
            TEmuAnswer answer = s->queue.dequeue();
            if (!answer.pass)
                result.answer = std::move(answer);
            break;
        }
        if (s->always) {
            if (!s->always->pass)
                result.answer = *s->always;
            break;
        }
    }
    return result;
}
