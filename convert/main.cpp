// kvq-convert: dot-art HTML, picture files and images converted into one another.
#include "convert/commandline.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    // Image plugins (GIF, JPEG) are found through the application; no display is needed.
    QCoreApplication app(argc, argv);
    return runConverter(QCoreApplication::arguments());
}
