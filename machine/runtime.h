// The compiler's console runtime. (Being built.)
#pragma once

#include <cstdarg>

namespace pc98 {

class Machine;

class ConsoleRuntime {
public:
    explicit ConsoleRuntime(Machine& machine) : machine_(machine) {}
    void reset() {}
    void clrscr() {}
    void textcolor(int) {}
    void gotoxy(int, int) {}
    int vcprintf(const char*, std::va_list) { return 0; }
    void cursor_form(int) {}
    void write_stream(int, const char*) {}

private:
    Machine& machine_;
};

} // namespace pc98
