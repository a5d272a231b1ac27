// Writes the manual page to the file named by its one argument; the build
// runs it so that the page installed is the one of the options built.
#include "host/manual_page.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mojistamp_manual_page FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << host::manual_page();
    out.close();
    if (!out) {
        std::cerr << "mojistamp_manual_page: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
