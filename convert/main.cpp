// kvq-convert: dot-art HTML, picture files and images converted into one another.
#include "convert/commandline.h"
#include "files/filename.h"

// No application object: nothing the converter does needs one, and making it costs a part of
// a run. File names are taken as the bytes they are, UTF-8 or not.
int main(int argc, char *argv[]) {
    return runConverter(nativeArguments(argc, argv));
}
