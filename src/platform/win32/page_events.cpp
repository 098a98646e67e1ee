#include "platform/win32/page_events.h"

#include <cstdio>
#include <string>

#include "host/download_name.h"
#include "host/download_origin.h"
#include "platform/win32/com.h"
#include "platform/win32/download_path.h"
#include "platform/win32/utf.h"

namespace vexa::win32 {
namespace {

// The page's window.close(): the web view goes, the main window stays.
HRESULT on_close(HWND container) {
  return DestroyWindow(container) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

// Marked handled without a window: nothing opens and the page stays.
HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); }

// Whether the download at `address` is the game's: the page `view` shows started it (a
// navigation that turns into one leaves it in place) and the address is one the game saves.
// The runtime tells no redirect apart, so the address counts as the one asked for; a page
// that cannot be read is not the game's.
bool from_game(ICoreWebView2* view, const std::string& address, const std::string& game_address) {
  CoTaskString source;
  if (!view || FAILED(view->get_Source(source.put()))) return false;
  return download_allowed({.page = narrow(source.get()), .requested = address, .address = address}, game_address);
}

// The download's own address, or nothing when the runtime does not give it.
std::string download_address(ICoreWebView2DownloadStartingEventArgs* args) {
  ComPtr<ICoreWebView2DownloadOperation> operation;
  CoTaskString uri;
  if (FAILED(args->get_DownloadOperation(&operation)) || !operation || FAILED(operation->get_Uri(uri.put()))) return {};
  return narrow(uri.get());
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The game's download is saved to the runtime's proposed path, in its plain form, its name
// cut to the file system's limit or replaced when it has a control character, with the
// runtime's download interface kept hidden; any other is cancelled before it writes.
HRESULT on_download(ICoreWebView2* view, ICoreWebView2DownloadStartingEventArgs* args,
                    const std::string& game_address) {
  if (!from_game(view, download_address(args), game_address)) return args->put_Cancel(TRUE);
  CoTaskString proposed;
  if (HRESULT result = args->get_ResultFilePath(proposed.put()); FAILED(result)) return result;
  const SavedPath saved = saved_path(plain_path(proposed.get()), exists);
  if (saved.refused) std::fputs(refused_name_line(*saved.refused, narrow(saved.path)).c_str(), stderr);
  if (HRESULT result = args->put_ResultFilePath(saved.path.c_str()); FAILED(result)) return result;
  return args->put_Handled(TRUE);
}

}  // namespace

Failure add_page_handlers(ICoreWebView2* view, HWND container, std::string game_address) {
  EventRegistrationToken token{};
  auto close = make_handler<ICoreWebView2WindowCloseRequestedEventHandler>(
      [container](ICoreWebView2*, IUnknown*) { return on_close(container); });
  if (HRESULT result = view->add_WindowCloseRequested(close.Get(), &token); FAILED(result)) {
    return {"add_WindowCloseRequested", result};
  }
  auto new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return on_new_window(args); });
  if (HRESULT result = view->add_NewWindowRequested(new_window.Get(), &token); FAILED(result)) {
    return {"add_NewWindowRequested", result};
  }
  ComPtr<ICoreWebView2_4> view4;
  if (HRESULT result = view->QueryInterface(IID_PPV_ARGS(&view4)); FAILED(result)) return {"ICoreWebView2_4", result};
  auto download = make_handler<ICoreWebView2DownloadStartingEventHandler>(
      [game = std::move(game_address)](ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) {
        return on_download(sender, args, game);
      });
  if (HRESULT result = view4->add_DownloadStarting(download.Get(), &token); FAILED(result)) {
    return {"add_DownloadStarting", result};
  }
  return {};
}

Failure add_message_handler(ICoreWebView2* view) {
  EventRegistrationToken token{};
  auto drop = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*) { return S_OK; });
  if (HRESULT result = view->add_WebMessageReceived(drop.Get(), &token); FAILED(result)) {
    return {"add_WebMessageReceived", result};
  }
  return {};
}

}  // namespace vexa::win32
