// The page-visible events of the event table, and WebResourceRequested
// answered by serve_asset, against the fake runtime.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "asset/bundle.h"
#include "scheme/transport.h"
#include "web_view_fixture.h"

namespace vexa {
namespace {

using fake::make;
using win32::ComPtr;

// These tests raise the web view's events by calling the handlers the host registered with the
// fake runtime, then read the answer from the argument object and the order of calls from the
// runtime's log. Creating the host fills that log too, so it is emptied afterwards and a test sees
// only what its own event caused. Resource requests go through a helper that builds the request,
// invokes the handler and keeps its result. Downloads, new windows, messages and closing invoke
// their handlers directly.
class WebViewEventsTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    ASSERT_TRUE(create()) << failure;
    runtime().calls.clear();
  }

  // The response the host set for a request, with the deferral's state.
  ComPtr<fake::ResourceArgs> request(std::wstring uri, std::wstring method = L"GET",
                                     std::vector<std::pair<std::wstring, std::wstring>> headers = {},
                                     std::optional<std::string> body = std::nullopt) {
    auto args = make<fake::ResourceArgs>(
        make<fake::Request>(std::move(uri), std::move(method), std::move(headers), std::move(body)));
    // The answer is read as soon as this returns, with no message loop run in between, so the
    // handler has to finish the request inside the call. The result goes to a member because the
    // return value carries the arguments.
    last_result = runtime().on_resource->Invoke(runtime().view.Get(), args.Get());
    return args;
  }
  // The cast is unchecked and a null response would be dereferenced, so callers assert
  // args->response first. The reference is good only while the arguments still hold that response.
  static fake::Response& response(const ComPtr<fake::ResourceArgs>& args) {
    return *static_cast<fake::Response*>(args->response.Get());
  }

  // Starts as a failure code, so a check made before any request cannot pass as S_OK.
  HRESULT last_result = E_PENDING;
};

// The path must name a bundled file, as the lookup is dereferenced unchecked. The length is passed
// explicitly because an image may hold zero bytes, which would end a C string early.
std::string file_bytes(std::string_view path) {
  auto contents = find_file(path)->contents();
  return {reinterpret_cast<const char*>(contents.data()), contents.size()};
}

TEST_F(WebViewEventsTest, NewWindowIsRefusedByHandlingIt) {
  auto args = make<fake::NewWindowArgs>();
  EXPECT_EQ(runtime().on_new_window->Invoke(runtime().view.Get(), args.Get()), S_OK);
  EXPECT_EQ(args->handled, TRUE);
  // The whole log is compared, so one more logged call would fail the test.
  EXPECT_EQ(runtime().calls, (std::vector<std::string>{"put_Handled"}));  // no window supplied
}

TEST_F(WebViewEventsTest, DownloadsGoSilentlyToTheProposedPath) {
  const std::wstring folder = L"C:\\Users\\p\\Downloads\\";
  struct Case {
    std::wstring proposed, saved;
  } cases[] = {
      {folder + L"vexa-setup.exe", folder + L"vexa-setup.exe"},
      {L"\\\\?\\" + folder + L"vexa-setup.exe", folder + L"vexa-setup.exe"},
      // Longer than NTFS allows: the stem is cut, the extension kept.
      {folder + std::wstring(296, L'a') + L".exe", folder + std::wstring(251, L'a') + L".exe"},
      // A control character: a plain name instead, the extension kept.
      {folder + L"vexa\x01setup.exe", folder + L"download.exe"},
  };
  // Whether a download is saved depends on the page shown, so with another source the rows below
  // would be cancelled whatever their paths.
  ASSERT_EQ(runtime().source, L"http://vexa.localhost/index.html");  // the game's page, as opened
  for (const auto& c : cases) {
    auto args = make<fake::DownloadArgs>(c.proposed);
    EXPECT_EQ(runtime().on_download->Invoke(runtime().view.Get(), args.Get()), S_OK);
    EXPECT_EQ(args->path, c.saved);
    EXPECT_EQ(args->handled, TRUE);  // the runtime's download interface stays hidden
    // An empty optional means that cancelling was never set at all, which differs from being set
    // to FALSE.
    EXPECT_EQ(args->cancelled, std::nullopt);
  }
}

TEST_F(WebViewEventsTest, DownloadsOfEveryOtherPageAreCancelled) {
  // Scheme and host must both match the game's as a whole, with letter case ignored; path and
  // fragment play no part.
  struct Case {
    std::wstring source;
    bool saved;
    const char* why;
  } cases[] = {
      {L"http://vexa.localhost/index.html#shop", true, "the game's page"},
      {L"HTTP://VEXA.LOCALHOST/", true, "the game's origin, however written"},
      {L"https://checkout.stripe.com/c/pay/cs_live", false, "a checkout page the game sent the view to"},
      {L"https://vexa.localhost/index.html", false, "same host, another scheme"},
      {L"http://vexa.localhost.evil.example/", false, "a host that starts like the game's"},
      {L"about:blank", false, "a page without an origin"},
  };
  for (const auto& c : cases) {
    runtime().source = c.source;
    // The log is compared whole further down, so the calls of earlier rows must not remain in it.
    runtime().calls.clear();
    auto args = make<fake::DownloadArgs>(L"C:\\Users\\p\\Downloads\\x.desktop");
    EXPECT_EQ(runtime().on_download->Invoke(runtime().view.Get(), args.Get()), S_OK) << c.why;
    if (c.saved) {
      EXPECT_EQ(args->cancelled, std::nullopt) << c.why;
      EXPECT_EQ(args->handled, TRUE) << c.why;
    } else {
      // Cancelled before the runtime writes anything; its path and interface left alone.
      EXPECT_EQ(args->cancelled, TRUE) << c.why;
      // The order counts here: the download's address is read, then the page's, and the cancel
      // comes last.
      EXPECT_EQ(runtime().calls,
                (std::vector<std::string>{"get_DownloadOperation", "get_Uri", "get_Source", "put_Cancel"}))
          << c.why;
    }
  }
}

struct AddressCase {
  const wchar_t* uri;
  bool saved;
  const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddressCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.why; }

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, next to the one the fixture already derives from.
class DownloadAddressTest : public WebViewEventsTest, public testing::WithParamInterface<AddressCase> {};

TEST_P(DownloadAddressTest, TheGamesPageSavesOnlyTheGamesFilesAndHttpsInstallers) {
  const AddressCase& c = GetParam();
  // The view still shows the game's page from SetUp, so the download's address alone decides the
  // outcome.
  auto args = make<fake::DownloadArgs>(L"C:\\Users\\p\\Downloads\\x.exe", c.uri);
  EXPECT_EQ(runtime().on_download->Invoke(runtime().view.Get(), args.Get()), S_OK);
  // A row expects exactly one of the two to be set. The optional is spelled out because TRUE and
  // nullopt have no common type for the conditional.
  EXPECT_EQ(args->cancelled, c.saved ? std::nullopt : std::optional<BOOL>(TRUE));
  EXPECT_EQ(args->handled, c.saved ? std::optional<BOOL>(TRUE) : std::nullopt);
}

// Plain http passes for the game's own host, as with hero.png, but not for another host or for
// loopback.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadAddressTest,
    testing::Values(AddressCase{fake::kInstaller, true, "the update gate's installer"},
                    AddressCase{L"http://vexa.localhost/assets/hero.png", true, "one of the game's files"},
                    AddressCase{L"http://downloads.vexa-zuzorev.example/setup.exe", false, "an installer over http"},
                    AddressCase{L"http://127.0.0.1:8080/file.sh", false, "a loopback server's attachment"},
                    AddressCase{L"file:///C:/Windows/notepad.exe", false, "a local file"},
                    AddressCase{L"", false, "no address"}));

TEST_F(WebViewEventsTest, ADownloadWhosePageCannotBeReadIsCancelled) {
  // Set after the host exists, so creation is not affected. An unreadable page counts as a foreign
  // one, while the handler itself still reports S_OK.
  runtime().refusals["get_Source"] = E_FAIL;
  auto args = make<fake::DownloadArgs>(L"C:\\Users\\p\\Downloads\\vexa-setup.exe");
  EXPECT_EQ(runtime().on_download->Invoke(runtime().view.Get(), args.Get()), S_OK);
  EXPECT_EQ(args->cancelled, TRUE);
}

TEST_F(WebViewEventsTest, WebMessagesAreDropped) {
  // The null argument leaves the handler no message to read.
  EXPECT_EQ(runtime().on_message->Invoke(runtime().view.Get(), nullptr), S_OK);
  EXPECT_TRUE(runtime().calls.empty());
}

TEST_F(WebViewEventsTest, WindowCloseRequestedRemovesTheWebViewAndKeepsTheWindow) {
  // Taken before the close, because the handle is needed afterwards to show that the window is
  // gone.
  HWND container = runtime().controller_window;
  ASSERT_TRUE(IsWindow(container));
  EXPECT_EQ(runtime().on_close->Invoke(runtime().view.Get(), nullptr), S_OK);
  EXPECT_FALSE(IsWindow(container));
  EXPECT_TRUE(IsWindow(parent));
  // The main window still resizes, and nothing reaches the closed web view.
  runtime().calls.clear();
  RECT before{}, after{};
  GetClientRect(parent, &before);
  SetWindowPos(parent, nullptr, 0, 0, 1100, 750, SWP_NOZORDER | SWP_NOMOVE);
  GetClientRect(parent, &after);
  // Proves that the resize took place; without it the empty log below would also pass if nothing
  // had changed size.
  EXPECT_NE(after.right, before.right);
  EXPECT_EQ(runtime().calls, std::vector<std::string>{});
}

TEST_F(WebViewEventsTest, ResourceRequestRoundTripsThroughServeAsset) {
  // "/" answers with index.html and the query is ignored when the file is looked up. Each header
  // in the expected text ends with a newline. In the last row the host differs after "vexa." and
  // is still answered.
  struct Case {
    std::wstring uri;
    int status;
    std::wstring reason, headers;
    std::string body;
  } cases[] = {
      {L"http://vexa.localhost/index.html", 200, L"OK", L"content-type: text/html\n", file_bytes("index.html")},
      {L"http://vexa.localhost/", 200, L"OK", L"content-type: text/html\n", file_bytes("index.html")},
      {L"http://vexa.localhost/style.css?v=2", 200, L"OK", L"content-type: text/css\n", file_bytes("style.css")},
      {L"http://vexa.localhost/assets/hero.png", 200, L"OK", L"content-type: image/png\n",
       file_bytes("assets/hero.png")},
      {L"http://vexa.localhost/manifest.webmanifest", 200, L"OK", L"content-type: application/manifest+json\n",
       file_bytes("manifest.webmanifest")},
      {L"http://vexa.elsewhere/sw.js", 200, L"OK", L"content-type: text/javascript\n", file_bytes("sw.js")},
  };
  for (const auto& c : cases) {
    auto args = request(c.uri, L"GET", {{L"Accept", L"*/*"}});
    EXPECT_EQ(last_result, S_OK);
    ASSERT_TRUE(args->response) << std::string(c.uri.begin(), c.uri.end());
    EXPECT_EQ(response(args).status, c.status);
    EXPECT_EQ(response(args).reason, c.reason);
    EXPECT_EQ(response(args).headers, c.headers);
    ASSERT_TRUE(response(args).body);
    EXPECT_EQ(*response(args).body, c.body);
    EXPECT_TRUE(args->deferred);
    EXPECT_TRUE(args->completed);
  }
  // The response is set before the deferral completes the request.
  const auto& calls = runtime().calls;
  // The log holds the calls of all the rows, and both searches stop at the first match, so the
  // first request is the one compared. Had no response been set, this would be the end of the log
  // and the comparison would fail.
  const auto set = std::find(calls.begin(), calls.end(), "put_Response");
  EXPECT_LT(set, std::find(calls.begin(), calls.end(), "Complete"));
}

TEST_F(WebViewEventsTest, MissingFileAndBadRequestGetTheirAnswers) {
  // The answer for a path that names no file is serve_asset's own.
  const HttpResponse missing = serve_asset({"GET", "vexa://localhost/nothing.txt", {}, {}});
  // The handler is given the http form of the address that serve_asset gets above under the vexa
  // scheme. POST and its body change nothing in the answer.
  auto args = request(L"http://vexa.localhost/nothing.txt", L"POST", {}, std::string("ignored body"));
  ASSERT_TRUE(args->response);
  EXPECT_EQ(response(args).status, missing.status);
  EXPECT_EQ(response(args).headers, L"content-type: text/plain\n");
  EXPECT_EQ(response(args).body, std::string("Not found"));

  // A header the handler's request cannot hold: 400 "Bad Request", no headers, no body.
  args = request(L"http://vexa.localhost/index.html", L"GET", {{L"Bad Name", L"x"}});
  ASSERT_TRUE(args->response);
  EXPECT_EQ(response(args).status, 400);
  EXPECT_EQ(response(args).reason, L"Bad Request");
  EXPECT_EQ(response(args).headers, L"");
  EXPECT_FALSE(response(args).body);
  EXPECT_TRUE(args->completed);
}

TEST_F(WebViewEventsTest, BodiesOverTheCapAreRefusedWith413) {
  // One byte over the cap; the last request of this test, exactly at the cap, is served.
  auto args = request(L"http://vexa.localhost/index.html", L"POST", {}, std::string(kMaxBodyBytes + 1, 'x'));
  ASSERT_TRUE(args->response);
  EXPECT_EQ(response(args).status, 413);
  EXPECT_EQ(response(args).headers, L"");
  EXPECT_FALSE(response(args).body);

  // A declared length over the cap is refused on the declaration, whatever the body holds.
  const std::wstring over = std::to_wstring(kMaxBodyBytes + 1);
  args = request(L"http://vexa.localhost/index.html", L"POST", {{L"Content-Length", over}}, std::string("tiny"));
  ASSERT_TRUE(args->response);
  EXPECT_EQ(response(args).status, 413);

  args = request(L"http://vexa.localhost/index.html", L"POST", {}, std::string(kMaxBodyBytes, 'x'));  // at the cap
  ASSERT_TRUE(args->response);
  EXPECT_EQ(response(args).status, 200);
}

TEST_F(WebViewEventsTest, AResponseTheRuntimeRefusesIsRetriedAsBadRequest) {
  // The first CreateWebResourceResponse fails, the 400 answer is made instead.
  int calls = 0;
  // The refusal stays in force, so the second attempt fails like the first and the request ends
  // without a response.
  runtime().refusals["CreateWebResourceResponse"] = E_OUTOFMEMORY;
  auto args = request(L"http://vexa.localhost/index.html");
  for (const auto& call : runtime().calls) calls += call == "CreateWebResourceResponse";
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(args->response);  // the runtime refused both
  EXPECT_TRUE(args->completed);  // the deferral is completed all the same
  EXPECT_EQ(last_result, E_OUTOFMEMORY);
}

TEST_F(WebViewEventsTest, OtherAddressesAreLeftToTheRuntime) {
  auto args = request(L"http://example.com/index.html");
  EXPECT_EQ(last_result, S_OK);
  EXPECT_FALSE(args->response);
  // No deferral may be taken for a foreign address: one left uncompleted would hold the request up
  // instead of letting the runtime load it.
  EXPECT_FALSE(args->deferred);
}

}  // namespace
}  // namespace vexa
