#pragma once

#include <utility>

namespace engine::ui {

// One counted reference to an engine object: retains what it is given (and what it is copied
// from) and releases it when it goes.
template <class T> class LayoutRef {
public:
    LayoutRef() = default;
    LayoutRef(T* object) : m_object(object) {
        if (m_object)
            m_object->retain();
    }
    LayoutRef(const LayoutRef& other) : LayoutRef(other.m_object) {}
    LayoutRef(LayoutRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    LayoutRef& operator=(LayoutRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~LayoutRef() {
        if (m_object)
            m_object->release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace engine::ui
