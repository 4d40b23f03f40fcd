// A C++ program's start and exit and nothing else, for bench/cli-speed to
// measure the start of tavelia-cli against.
int main() { return 0; }
