// Test entry for the wx tests: gtest first, so listing tests needs no display.
#include <gtest/gtest.h>
#include <wx/wx.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  wxApp::SetInstance(new wxApp());  // else wxEntryStart makes a console app
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  // As at start-up: the embedded images are PNG files.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const int rc = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
