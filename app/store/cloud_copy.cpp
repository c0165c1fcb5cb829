/*
 * Keeps one pointer to the installed mirror and answers with a do-nothing object while it is null,
 * so callers need no null check.
 */
#include "cloud_copy.h"

namespace kestrow {

namespace {

class NoCloudCopy final : public CloudCopy {
public:
    void saveSoon(const QString&, const json::Object&) override {}
    void remove(const QString&) override {}
};

CloudCopy*& installed() {
    static CloudCopy* mirror = nullptr;
    return mirror;
}

} // namespace

CloudCopy& CloudCopy::instance() {
    static NoCloudCopy none;
    CloudCopy* mirror = installed();
    return mirror ? *mirror : none;
}

// Only the pointer is kept, so the mirror must outlive its installation.
void CloudCopy::setInstance(CloudCopy* mirror) { installed() = mirror; }

} // namespace kestrow
