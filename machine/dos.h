// MS-DOS: console input and output, key definitions, its work area. (Being built.)
#pragma once

namespace pc98 {

class Machine;

class Dos {
public:
    explicit Dos(Machine& machine) : machine_(machine) {}
    void reset() {}

private:
    Machine& machine_;
};

} // namespace pc98
