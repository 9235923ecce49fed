// The ThreadSanitizer build's options for every test program and the helpers they start (they
// are built in only with -fsanitize=thread). Qt's libraries are not built with it: what they
// copy and free inside is left to Qt (else the image threads of Qt's painting show as races).
// QProcess starts its children with vfork, after which threads must still start. A report ends
// the program with code 66 when it exits.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1 die_after_fork=0 second_deadlock_stack=1 history_size=4";
}
#endif
