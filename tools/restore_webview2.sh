#!/usr/bin/env bash
# Restores the pinned WebView2 SDK package into DIR (default build/nuget) with
# the dotnet client and prints the package's folder. Does nothing when that
# version is already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
project="$root/tools/webview2/webview2.csproj"
dir=$(realpath -m "${1:-$root/build/nuget}")
version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$project")
package="$dir/packages/microsoft.web.webview2/$version"
if [ ! -f "$package/build/native/include/WebView2.h" ]; then
  command -v dotnet >/dev/null || { echo "restore_webview2: the .NET SDK (dotnet) is needed" >&2; exit 1; }
  export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
  dotnet restore "$project" --packages "$dir/packages" \
    -p:MSBuildProjectExtensionsPath="$dir/obj/" >&2
fi
echo "$package"
