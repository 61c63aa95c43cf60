#pragma once
// A doubly linked list whose links live inside the elements, so that inserting, unlinking and
// moving an element never allocates and never moves other elements. The list holds only its
// first element; the first element's back link points at the last one, which keeps appending
// constant-time without a second pointer in every owner. The list does not own its elements.

#include <cstddef>
#include <iterator>

namespace lodestar {

template <class T>
class IntrusiveList;

template <class T>
class IntrusiveListNode {
    friend class IntrusiveList<T>;
    T* FPrevNode = nullptr;  // for the first element: the last element
    T* FNextNode = nullptr;
};

template <class T>
class IntrusiveList {
  public:
    // Iteration reads the successor before handing out the current element, so the body may
    // unlink or free the current element.
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        explicit Iterator(T* current)
            : FCurrent(current), FNext(current ? Links(current).FNextNode : nullptr) {}
        T* operator*() const { return FCurrent; }
        Iterator& operator++() {
            FCurrent = FNext;
            FNext = FCurrent ? Links(FCurrent).FNextNode : nullptr;
            return *this;
        }
        bool operator==(const Iterator& other) const { return FCurrent == other.FCurrent; }

      private:
        T* FCurrent;
        T* FNext;
    };

    IntrusiveList() = default;
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool Empty() const { return FFirst == nullptr; }
    T* First() const { return FFirst; }
    T* Last() const { return FFirst ? Links(FFirst).FPrevNode : nullptr; }
    static T* Next(const T* node) { return Links(node).FNextNode; }
    // Whether the node is in a list at all (every linked node has a back link).
    static bool IsLinked(const T* node) { return Links(node).FPrevNode != nullptr; }
    T* Previous(const T* node) const { return node == FFirst ? nullptr : Links(node).FPrevNode; }

    Iterator begin() const { return Iterator(FFirst); }
    Iterator end() const { return Iterator(nullptr); }

    void PushBack(T* node) {
        if (!FFirst) {
            Links(node).FPrevNode = node;
            Links(node).FNextNode = nullptr;
            FFirst = node;
            return;
        }
        InsertAfter(node, Last());
    }

    void PushFront(T* node) {
        if (!FFirst) {
            PushBack(node);
            return;
        }
        InsertBefore(node, FFirst);
    }

    void InsertAfter(T* node, T* target) {
        T* next = Links(target).FNextNode;
        Links(node).FPrevNode = target;
        Links(node).FNextNode = next;
        Links(target).FNextNode = node;
        if (next) {
            Links(next).FPrevNode = node;
        } else {
            Links(FFirst).FPrevNode = node;
        }
    }

    void InsertBefore(T* node, T* target) {
        Links(node).FNextNode = target;
        Links(node).FPrevNode = Links(target).FPrevNode;
        if (target == FFirst) {
            FFirst = node;
        } else {
            Links(Links(target).FPrevNode).FNextNode = node;
        }
        Links(target).FPrevNode = node;
    }

    void Unlink(T* node) {
        T* next = Links(node).FNextNode;
        T* prev = Links(node).FPrevNode;
        if (node == FFirst) {
            FFirst = next;
            if (next) Links(next).FPrevNode = prev;  // the new first keeps pointing at the last
        } else {
            Links(prev).FNextNode = next;
            if (next) {
                Links(next).FPrevNode = prev;
            } else {
                Links(FFirst).FPrevNode = prev;
            }
        }
        Links(node).FPrevNode = nullptr;
        Links(node).FNextNode = nullptr;
    }

    // Forgets every element without touching them; the caller has freed or moved them.
    void Reset() { FFirst = nullptr; }

  private:
    static IntrusiveListNode<T>& Links(T* node) { return *static_cast<IntrusiveListNode<T>*>(node); }
    static const IntrusiveListNode<T>& Links(const T* node) {
        return *static_cast<const IntrusiveListNode<T>*>(node);
    }

    T* FFirst = nullptr;
};

}  // namespace lodestar
