// fontconfig keeps its loaded configuration for the life of the process (FcFini is not safe to
// call while other libraries share it); LeakSanitizer would report it at exit. Only
// fontconfig's own allocations are exempted. Without the sanitizer nothing calls this.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
