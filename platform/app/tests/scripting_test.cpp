// Scripting requests: the specifiers a request names, read back in order
// with their indexes, and messengers carried in a message's fields.
#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <Scripting.h>

#include <gtest/gtest.h>

// Builds one request and one carrier message and reads both back through the scripting helpers.
// Specifiers come back by position in the order they were added, so 0 is "Messenger" and 3 is
// "Window".
TEST(Scripting, SpecifiersAndMessengersTravelInMessages) {
  BMessage request(B_GET_PROPERTY);
  scripting::AddSpecifier(&request, "Messenger");
  scripting::AddSpecifier(&request, "View", 0);
  scripting::AddSpecifier(&request, "View", 0);
  scripting::AddSpecifier(&request, "Window", 0);
  ASSERT_EQ(scripting::CountSpecifiers(request), 4);
  const char* property = nullptr;
  // Starts at neither -1 nor 0, so a call that leaves it untouched fails the checks below.
  int32 index = 7;
  ASSERT_EQ(scripting::GetSpecifier(request, 0, &property, &index), B_OK);
  EXPECT_STREQ(property, "Messenger");
  EXPECT_EQ(index, -1);
  ASSERT_EQ(scripting::GetSpecifier(request, 3, &property, &index), B_OK);
  EXPECT_STREQ(property, "Window");
  EXPECT_EQ(index, 0);
  // Four specifiers end at position 3.
  EXPECT_EQ(scripting::GetSpecifier(request, 4, &property, &index), B_BAD_INDEX);

  BMessage carrier;
  BMessenger none;
  EXPECT_EQ(scripting::FindMessenger(carrier, "result", &none), B_NAME_NOT_FOUND);
  carrier.AddInt32("wrong", 1);
  // The field exists but holds an int32; any error will do.
  EXPECT_NE(scripting::FindMessenger(carrier, "wrong", &none), B_OK);
}
