// A program that needs one library by name, as an Oracle tool needs its own:
// where the loader finds it is what a test of a library path looks at.
extern "C" int ora_loader_mark();

int main() { return ora_loader_mark(); }
