// The process entry of siteshell: the configured root page of the bundle.
#include "app/Launch.h"

int main(int argc, char** argv)
{
    return launch::main(argc, argv, { commandline::siteshell(), "AppDelegate" });
}
