// kvq-convert: dot-art HTML, picture files and images converted into one another.
#include "cli/commandline.h"
#include "convert/commandline.h"

// No application object: nothing the converter does needs one, and making it costs a part of
// a run. File names are taken as the bytes they are, UTF-8 or not.
int main(int argc, char *argv[]) {
    return runConverter(nativeArguments(argc, argv));
}
