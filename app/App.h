#pragma once

#include "framework/Application.h"

namespace orvandel {

// The application class. It adds nothing to the framework's Application.
class App : public fw::Application {
public:
    static const fw::ClassTable& ClassTable_();

    void Constructor();
};

namespace accessors {

// The registered application object, cast to App. The caller tests for nil.
fw::Ref<orvandel::App> App();

} // namespace accessors

} // namespace orvandel
