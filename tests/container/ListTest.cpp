/*
 * Exercises a linked list of strings through its public calls: adding, walking with an identifier,
 * clearing, destroying and running out of memory. Walk flattens a list into a vector so that order
 * and content are compared in one step, and ExpectEmptyIdentifierError checks the error that an
 * empty identifier raises. Tests that count or refuse nodes put a NodeHeapProbe in scope; its
 * counters restart at zero when it is made, and the earlier node heap comes back when it is
 * destroyed.
 */
#include "Container/List"

#include "container/NodeHeapProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Base_ns::String_cl;
using Base_ns::SysError_cl;
using StringList = Container_ns::List_tl<String_cl>;
using test_support::NodeHeapProbe;

// An identifier made from a list names its first element, and Next on the last one leaves it
// empty, which ends the loop. An empty list therefore gives an empty vector.
std::vector<std::u16string> Walk(StringList& list) {
  std::vector<std::u16string> values;
  for (StringList::Identifier_cl id(list); !id.IsEmpty(); id.Next()) {
    values.emplace_back(id.GetValue().View());
  }
  return values;
}

// The failure after operation() reports a call that raised nothing. An exception of another type
// is not caught here and leaves through the caller.
void ExpectEmptyIdentifierError(const std::function<void()>& operation) {
  try {
    operation();
    ADD_FAILURE() << "no error raised";
  } catch (const SysError_cl& error) {
    EXPECT_EQ(error.GetMessage(), u"空ID不能操作。");
    EXPECT_EQ(error.GetClassName(), u"Identifier_cl");
    EXPECT_EQ(error.GetFileName(), u"List");
    EXPECT_TRUE(error.GetRemark().IsEmpty());
  }
}

TEST(ListTest, WalksInTheOrderOfAdding) {
  StringList list;
  for (const char16_t* value : {u"a", u"b", u"c"}) list.Add(value);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(Walk(list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST(ListTest, EveryUseOfAnEmptyIdentifierRaisesCodeOne) {
  StringList list;
  StringList::Identifier_cl fromEmpty(list);
  EXPECT_TRUE(fromEmpty.IsEmpty());
  ExpectEmptyIdentifierError([&] { fromEmpty.Check(); });
  ExpectEmptyIdentifierError([&] { fromEmpty.GetValue(); });
  ExpectEmptyIdentifierError([&] { fromEmpty.Next(); });

  list.Add(u"a");
  list.Add(u"b");
  StringList::Identifier_cl walker(list);
  walker.Next();
  // The first step goes from a to b, the second from b past the end; neither raises. Only the
  // third step, taken on the now empty identifier, does.
  walker.Next();
  EXPECT_TRUE(walker.IsEmpty());
  ExpectEmptyIdentifierError([&] { walker.Next(); });
  EXPECT_TRUE(walker.IsEmpty());
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(ListTest, AddReturnsAnIdentifierOfTheNewLastElement) {
  StringList list;
  list.Add(u"a");
  StringList::Identifier_cl added = list.Add(u"b");
  EXPECT_EQ(added.GetValue(), u"b");
  added.GetValue() = u"B";  // names the stored element itself
  EXPECT_EQ(Walk(list), (std::vector<std::u16string>{u"a", u"B"}));
  // Nothing follows the added element, so one step empties the identifier.
  added.Next();
  EXPECT_TRUE(added.IsEmpty());
}

TEST(ListTest, ClearEmptiesAndTheListStaysUsable) {
  // Declared before the list and so destroyed after it: the probe is still in place when the
  // list's destructor frees d and e.
  NodeHeapProbe heap;
  StringList list;
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(StringList::Identifier_cl(list).IsEmpty());

  for (const char16_t* value : {u"a", u"b", u"c"}) list.Add(value);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(NodeHeapProbe::LiveNodes(), 0);
  EXPECT_TRUE(StringList::Identifier_cl(list).IsEmpty());

  // Shows that Clear also resets the end of the list; a link left to the freed last node would
  // break this Add.
  list.Add(u"d");
  list.Add(u"e");
  EXPECT_EQ(Walk(list), (std::vector<std::u16string>{u"d", u"e"}));
}

TEST(ListTest, TheDestructorFreesEveryNode) {
  NodeHeapProbe heap;
  {
    StringList list;
    for (const char16_t* value : {u"a", u"b", u"c"}) list.Add(value);
    // One node for each element. The inner block then ends the list while the probe still counts.
    EXPECT_EQ(NodeHeapProbe::LiveNodes(), 3);
  }
  EXPECT_EQ(NodeHeapProbe::LiveNodes(), 0);
}

TEST(ListTest, StoresACopyOfTheCallersString) {
  StringList list;
  String_cl caller(u"a");
  list.Add(caller);
  // Changes the caller's string after the Add, and further down the stored one, so that sharing in
  // either direction would show.
  caller.Append(u"changed");
  StringList::Identifier_cl stored(list);
  EXPECT_EQ(stored.GetValue(), u"a");
  stored.GetValue().Append(u"!");
  EXPECT_EQ(caller, u"achanged");
}

// A list type of its own, to show that errors take the name from the
// virtual ClassName of the object they are raised on.
class NamedList : public StringList {
 public:
  String_cl ClassName() const override { return u"NamedList_cl"; }
};

struct AllocationFailureCase {
  // A function instead of a finished list, so that each test run gets a fresh list of the wanted
  // dynamic type.
  std::function<std::unique_ptr<StringList>()> make;
  std::u16string className;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Cutting each
// char16_t to a char loses nothing here because both class names are ASCII.
void PrintTo(const AllocationFailureCase& failure, std::ostream* out) {
  *out << std::string(failure.className.begin(), failure.className.end());
}

class ListAllocationFailureTest : public testing::TestWithParam<AllocationFailureCase> {};

TEST_P(ListAllocationFailureTest, RaisesOutOfMemoryAndKeepsTheList) {
  const std::unique_ptr<StringList> list = GetParam().make();
  // Both elements are added before the probe exists, so their nodes are not in its count.
  list->Add(u"a");
  list->Add(u"b");
  const String_cl value(u"c");
  {
    // With 0 allowed allocations the very first node request gets a null pointer.
    NodeHeapProbe heap(0);
    try {
      list->Add(value);
      ADD_FAILURE() << "no error raised";
    } catch (const SysError_cl& error) {
      EXPECT_EQ(error.GetMessage(), u"内存不足。");
      EXPECT_EQ(error.GetClassName().View(), GetParam().className);
      EXPECT_EQ(error.GetFileName(), u"List");
      EXPECT_TRUE(error.GetRemark().IsEmpty());
      EXPECT_EQ(error.IsSystemError(), 1);
    }
    // Had the failed Add released an older node through the probe, the count would be -1.
    EXPECT_EQ(NodeHeapProbe::LiveNodes(), 0);
  }
  EXPECT_EQ(value, u"c");
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(Walk(*list), (std::vector<std::u16string>{u"a", u"b"}));
  list->Add(value);  // the last link is intact
  EXPECT_EQ(Walk(*list), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

// The name comes from the position, so the order of the two cases matters, and a third case would
// need a name of its own because names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListAllocationFailureTest,
    testing::Values(AllocationFailureCase{[] { return std::make_unique<StringList>(); }, u"List_tl"},
                    AllocationFailureCase{[] { return std::make_unique<NamedList>(); }, u"NamedList_cl"}),
    [](const testing::TestParamInfo<AllocationFailureCase>& info) {
      return info.index == 0 ? std::string("PlainList") : std::string("DerivedList");
    });

}  // namespace
