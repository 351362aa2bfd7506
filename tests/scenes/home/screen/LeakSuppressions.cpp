// fontconfig keeps its loaded configuration until FcFini(), which a process sharing fontconfig
// with other libraries cannot safely call; LeakSanitizer would report that cache at exit.
// Only fontconfig's own allocations are exempted.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
