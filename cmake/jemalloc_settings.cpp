// Settings jemalloc reads at start-up. A generation touches a few hundred MiB in many small blocks: on
// huge pages it takes far fewer page faults (a 10,000-object generation about 15 % less CPU for about
// 4 % more peak memory). Where the system has no transparent huge pages this changes nothing.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always";
}
