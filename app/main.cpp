#include "app/Startup.h"

#include "framework/Runtime.h"

// The process arguments are ignored: the program has no command line.
int main()
{
    fw::RuntimeInit();
    fw::RuntimePerformInitializers();
    orvandel::Main_();
    fw::RuntimePerformFinalizers();
    return fw::RuntimeExit();
}
