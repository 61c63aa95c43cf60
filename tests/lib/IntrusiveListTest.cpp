/*
 * Checks a doubly linked list whose elements carry their own links by deriving from
 * IntrusiveListNode, so the list only points at objects the test owns. Each test builds a list,
 * edits it, then compares a forward walk through the range-for iterator with a backward walk from
 * Last through Previous. Comparing both walks shows a link that was repaired in one direction
 * only.
 */
#include "lib/base/IntrusiveList.h"

#include <gtest/gtest.h>

#include <vector>

namespace lodestar {
namespace {

struct Item : IntrusiveListNode<Item> {
    explicit Item(int v) : value(v) {}
    int value;
};

std::vector<int> Forward(const IntrusiveList<Item>& list) {
    std::vector<int> values;
    for (Item* item : list) values.push_back(item->value);
    return values;
}

std::vector<int> Backward(const IntrusiveList<Item>& list) {
    std::vector<int> values;
    for (Item* item = list.Last(); item; item = list.Previous(item)) values.push_back(item->value);
    return values;
}

TEST(IntrusiveList, LinksInBothDirections) {
    Item a(1), b(2), c(3), d(4), e(5);
    IntrusiveList<Item> list;
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Last(), nullptr);
    // The new item comes first and the anchor second, so the list grows as 2, then 1 2, then 1 2
    // 4, then 1 2 3 4, then 1 2 3 4 5.
    list.PushBack(&b);
    list.PushFront(&a);
    list.PushBack(&d);
    list.InsertBefore(&c, &d);
    list.InsertAfter(&e, &d);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Backward(list), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(IntrusiveList<Item>::IsLinked(&c));

    // Removes the head, the tail and a middle element, one of each relinking case.
    for (Item* gone : {&a, &e, &c}) {
        list.Unlink(gone);
        EXPECT_FALSE(IntrusiveList<Item>::IsLinked(gone));
    }
    EXPECT_EQ(Forward(list), (std::vector<int>{2, 4}));
    EXPECT_EQ(Backward(list), (std::vector<int>{4, 2}));
    list.Unlink(&b);
    list.Unlink(&d);
    EXPECT_TRUE(list.Empty());
    // Reusing the emptied list shows that Last was cleared along with the first link.
    list.PushFront(&e);
    EXPECT_EQ(Backward(list), (std::vector<int>{5}));
}

TEST(IntrusiveList, IterationSurvivesRemovingTheCurrentElement) {
    // All items are added before any is linked, so growth of the vector cannot move a node the
    // list points at.
    std::vector<Item> items;
    for (int i = 0; i < 6; ++i) items.emplace_back(i);
    IntrusiveList<Item> list;
    for (Item& item : items) list.PushBack(&item);
    // The loop unlinks the element it stands on, and the result shows iteration still reaches each
    // element after it.
    for (Item* item : list) {
        if (item->value % 2 == 0) list.Unlink(item);
    }
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Backward(list), (std::vector<int>{5, 3, 1}));
}

}  // namespace
}  // namespace lodestar
