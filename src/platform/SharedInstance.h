#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <utility>

// Services reached through X::shared() never make themselves: an owner (the application's AppServices, or a
// test) makes each one, registers it here for as long as it lives and destroys it in reverse order of
// creation. shared() only looks the instance up, so reaching a service nobody made stops the program at
// once with its name instead of quietly making one whose life nobody controls.
//
// It lives in platform because every folder may include platform.
template <typename T> class SharedInstance {
public:
    // The registered instance; aborts when there is none.
    static T& get(const char* name) {
        T* instance = current_.load(std::memory_order_acquire);
        if (!instance)
            qFatal("%s::shared() used before the owner made it", name);
        return *instance;
    }

    static T* find() { return current_.load(std::memory_order_acquire); }

    // Makes instance the shared one until destroyed; the one registered before comes back then.
    class Registration {
    public:
        explicit Registration(T& instance) : previous_(current_.exchange(&instance)) {}
        ~Registration() { current_.store(previous_); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        T* previous_;
    };

private:
    static inline std::atomic<T*> current_{nullptr};
};

// Owns an instance (of T or a subclass) and registers it as T::shared() for its whole life. The
// registration ends before the instance is destroyed, so nothing reaches a half-destroyed service.
template <typename T> class Owned {
public:
    Owned() = default;
    explicit Owned(std::unique_ptr<T> instance) { reset(std::move(instance)); }
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    void reset(std::unique_ptr<T> instance = nullptr) {
        registration_.reset();
        instance_ = std::move(instance);
        if (instance_)
            registration_ = std::make_unique<typename SharedInstance<T>::Registration>(*instance_);
    }

    T& operator*() const { return *instance_; }
    T* operator->() const { return instance_.get(); }
    T* get() const { return instance_.get(); }
    explicit operator bool() const { return instance_ != nullptr; }

private:
    std::unique_ptr<T> instance_;
    std::unique_ptr<typename SharedInstance<T>::Registration> registration_;
};
