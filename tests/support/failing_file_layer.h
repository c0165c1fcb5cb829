#pragma once

// A file layer that fails one kind of call with a chosen error, as a full or broken disk does,
// while it is installed. A failing write may first take part of the bytes, like a disk that
// fills up half-way.

#include "platform/safe_write.h"

#include <QString>

#include <algorithm>
#include <cerrno>

namespace kestrow::testing {

class FailingFileLayer final : public FileLayer {
public:
    enum class Step { open, write, sync, close, rename };

    FailingFileLayer(Step step, int error, std::size_t writableBytes = 0)
        : step_(step), error_(error), writable_(writableBytes), before_(FileLayer::install(this)) {}
    ~FailingFileLayer() override { FileLayer::install(before_); }

    int open(const char* path, int flags, mode_t mode) override {
        if (step_ == Step::open) return fail();
        return FileLayer::open(path, flags, mode);
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (step_ != Step::write) return FileLayer::write(fd, data, size);
        if (writable_ == 0) return fail();
        const std::size_t taken = std::min(size, writable_);
        writable_ -= taken;
        return FileLayer::write(fd, data, taken);
    }
    int sync(int fd) override { return step_ == Step::sync ? fail() : FileLayer::sync(fd); }
    int close(int fd) override {
        // The descriptor is released all the same, as the system does.
        if (step_ != Step::close) return FileLayer::close(fd);
        FileLayer::close(fd);
        return fail();
    }
    int rename(const char* from, const char* to) override {
        return step_ == Step::rename ? fail() : FileLayer::rename(from, to);
    }

private:
    int fail() const {
        errno = error_;
        return -1;
    }

    Step step_;
    int error_;
    std::size_t writable_;
    FileLayer* before_;
};

} // namespace kestrow::testing
