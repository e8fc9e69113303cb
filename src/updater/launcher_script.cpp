/*
 * Turns the four values of a hand-over into a PowerShell script and reads them back out of one.
 * Both directions work from the same two tables: the fixed lines, and the list saying which line
 * takes which value and how its quotes are treated. apply_update_script refuses a value that could
 * leave its line before it writes anything, then fills the marks. read_handover_values cuts the
 * values out of those lines again but does not compare the other lines; launcher_main does that by
 * generating the script anew.
 */
#include "updater/launcher_script.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "updater/update_host.h"

namespace tarvenix::updater {
namespace {

// The script's lines; four of them carry one insertion point each.
constexpr std::array<std::string_view, 70> kLines = {
    R"ps(Add-Type -AssemblyName System.Windows.Forms)ps",
    R"ps(Add-Type -AssemblyName System.Drawing)ps",
    R"ps([System.Windows.Forms.Application]::EnableVisualStyles())ps",
    R"ps($form = New-Object System.Windows.Forms.Form)ps",
    R"ps($form.Text = 'Tarvenix Pro Updater')ps",
    R"ps($form.Size = New-Object System.Drawing.Size(440, 175))ps",
    R"ps($form.StartPosition = 'CenterScreen')ps",
    R"ps($form.FormBorderStyle = 'FixedDialog')ps",
    R"ps($form.ControlBox = $false)ps",
    R"ps($form.TopMost = $true)ps",
    R"ps($form.BackColor = [System.Drawing.Color]::White)ps",
    R"ps($title = New-Object System.Windows.Forms.Label)ps",
    R"ps($title.Text = 'Installing Tarvenix Pro v@VERSION@...')ps",
    R"ps($title.Font = New-Object System.Drawing.Font('Segoe UI', 12, [System.Drawing.FontStyle]::Bold))ps",
    R"ps($title.ForeColor = [System.Drawing.Color]::FromArgb(82, 55, 124))ps",
    R"ps($title.Location = New-Object System.Drawing.Point(24, 22))ps",
    R"ps($title.Size = New-Object System.Drawing.Size(380, 26))ps",
    R"ps($sub = New-Object System.Windows.Forms.Label)ps",
    R"ps($sub.Text = 'Applying latest fixes and updates safely. Tarvenix Pro will restart automatically.')ps",
    R"ps($sub.Font = New-Object System.Drawing.Font('Segoe UI', 9))ps",
    R"ps($sub.ForeColor = [System.Drawing.Color]::FromArgb(80, 90, 105))ps",
    R"ps($sub.Location = New-Object System.Drawing.Point(24, 52))ps",
    R"ps($sub.Size = New-Object System.Drawing.Size(380, 34))ps",
    R"ps($bar = New-Object System.Windows.Forms.ProgressBar)ps",
    R"ps($bar.Style = 'Marquee')ps",
    R"ps($bar.MarqueeAnimationSpeed = 28)ps",
    R"ps($bar.Location = New-Object System.Drawing.Point(24, 96))ps",
    R"ps($bar.Size = New-Object System.Drawing.Size(380, 18))ps",
    R"ps($form.Controls.AddRange(@($title, $sub, $bar)))ps",
    R"ps($timer = New-Object System.Windows.Forms.Timer)ps",
    R"ps($timer.Interval = 250)ps",
    R"ps($script:started = $false)ps",
    R"ps($timer.Add_Tick({)ps",
    R"ps(if ($script:started) { return })ps",
    R"ps($script:started = $true)ps",
    R"ps($timer.Stop())ps",
    R"ps($procName = '@PROCESS@')ps",
    R"ps(for ($i = 0; $i -lt 10; $i++) {)ps",
    R"ps($running = Get-Process -Name $procName -ErrorAction SilentlyContinue)ps",
    R"ps(if (-not $running) { break })ps",
    R"ps([System.Windows.Forms.Application]::DoEvents())ps",
    R"ps(Start-Sleep -Milliseconds 180)ps",
    R"ps(})ps",
    R"ps(Get-Process -Name $procName -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue)ps",
    R"ps(Start-Sleep -Milliseconds 400)ps",
    R"ps($inst = '@INSTALLER@')ps",
    R"ps($installOk = $false)ps",
    R"ps(try {)ps",
    R"ps($p = Start-Process -FilePath $inst -ArgumentList '/S' -PassThru)ps",
    R"ps(while ($p -and -not $p.HasExited) { [System.Windows.Forms.Application]::DoEvents(); Start-Sleep -Milliseconds 120 })ps",
    R"ps($exitCode = if ($p) { $p.ExitCode } else { 1 })ps",
    R"ps(if ($exitCode -eq 0) {)ps",
    R"ps($installOk = $true)ps",
    R"ps($sub.Text = 'Update installed! Restarting Tarvenix Pro...')ps",
    R"ps(} else {)ps",
    R"ps($sub.Text = "Installer exited with code $exitCode. Reopening Tarvenix Pro...")ps",
    R"ps(})ps",
    R"ps(} catch {)ps",
    R"ps($sub.Text = 'Update cancelled or skipped. Reopening Tarvenix Pro...')ps",
    R"ps(})ps",
    R"ps([System.Windows.Forms.Application]::DoEvents())ps",
    R"ps(Start-Sleep -Milliseconds 600)ps",
    R"ps($candidates = @('@PROGRAM@', "$env:ProgramFiles\Tarvenix Pro\Tarvenix Pro.exe", "$env:LOCALAPPDATA\Tarvenix Pro\Tarvenix Pro.exe"))ps",
    R"ps(foreach ($c in $candidates) { if ($c -and (Test-Path $c)) { Start-Process -FilePath $c; break } })ps",
    R"ps(if ($installOk) { Remove-Item -LiteralPath $inst -Force -ErrorAction SilentlyContinue })ps",
    R"ps($form.Close())ps",
    R"ps(}))ps",
    R"ps($timer.Start())ps",
    R"ps([void]$form.ShowDialog())ps",
    R"ps(Remove-Item -LiteralPath $MyInvocation.MyCommand.Path -Force -ErrorAction SilentlyContinue)ps",
};

struct Insertion {
  std::size_t line;  // index into kLines
  std::string_view mark;
  std::string HandoverValues::*field;
  // Doubled quotes can be undone on reading, which the paths and the process name need to arrive
  // unchanged. Dropped ones cannot, which is enough for a version that the script only shows in
  // its title.
  bool doubled;  // quotes doubled (else dropped)
  std::string_view what;  // the value's name in a refusal
};

// The numbers count from 0, so adding or removing a line before one of these means changing its
// number too. The mark has to stand on that line, since both functions cut the line at the place
// where they find it. When several values are unfit, the first in this order is the one named in
// the refusal.
constexpr Insertion kInsertions[] = {
    {12, "@VERSION@", &HandoverValues::version, false, "version"},
    {36, "@PROCESS@", &HandoverValues::process_name, true, "process name"},
    {45, "@INSTALLER@", &HandoverValues::installer_path, true, "installer path"},
    {62, "@PROGRAM@", &HandoverValues::program_path, true, "program path"},
};

// Whether a value may stand inside a line of the script: valid UTF-8 with no
// control character (C0, DEL, C1, which hold CR, LF and NEL) and no Unicode
// line or paragraph separator.
bool fits_on_a_line(std::string_view value) {
  // Comes first because the loop below steps from character to character by the length of each
  // decoded one.
  if (!platform::valid_utf8(value)) return false;
  char32_t c = 0;
  for (std::size_t at = 0; at < value.size();) {
    at += platform::decode_utf8(value, at, c);
    // Tab (0x09) and NEL (0x85) are refused, é (0xE9) passes. Quotes pass as well; they are dealt
    // with when the value is put in.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

const Insertion* insertion_on(std::size_t line) {
  for (const auto& insertion : kInsertions)
    if (insertion.line == line) return &insertion;
  return nullptr;
}

// The text of a doubled-quote value with each pair taken once; nothing when
// a quote stands alone.
std::optional<std::string> undoubled(std::string_view text) {
  // PowerShell takes each of these five characters as a single quote, so a curly one could end a
  // string just as the straight one does.
  static constexpr std::string_view kQuotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::string_view quote;
    for (std::string_view q : kQuotes)
      if (text.substr(at, q.size()) == q) quote = q;
    if (quote.empty()) {
      out += text[at++];
      continue;
    }
    // The second quote must be the same character as the first: o''brien gives o'brien, while
    // o'brien, or a left curly quote followed by a right one, gives nothing.
    if (text.substr(at + quote.size(), quote.size()) != quote) return std::nullopt;
    out += quote;
    at += 2 * quote.size();
  }
  return out;
}

}  // namespace

Result<std::string> apply_update_script(const HandoverValues& values) {
  // All four values are checked before the first line is built, so a refusal never comes with half
  // a script.
  for (const auto& insertion : kInsertions) {
    if (!fits_on_a_line(values.*(insertion.field))) {
      return Failure{"the " + std::string(insertion.what) + " holds a line break, a control character or bytes that are not text"};
    }
  }
  std::string out;
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    std::string_view line = kLines[i];
    if (const Insertion* insertion = insertion_on(i)) {
      const std::string& value = values.*(insertion->field);
      std::size_t at = line.find(insertion->mark);
      out.append(line.substr(0, at));
      out += insertion->doubled ? double_script_quotes(value) : drop_script_quotes(value);
      out.append(line.substr(at + insertion->mark.size()));
    } else {
      out.append(line);
    }
    // The last line gets its ending too; read_handover_values refuses a text that stops without
    // one.
    out += "\r\n";
  }
  return out;
}

std::optional<HandoverValues> read_handover_values(const std::string& script) {
  std::vector<std::string_view> lines;
  std::string_view rest = script;
  while (!rest.empty()) {
    std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  // Also keeps the lookups by line number below inside the list. An empty script has no lines and
  // is refused here.
  if (lines.size() != kLines.size()) return std::nullopt;
  HandoverValues values;
  for (const auto& insertion : kInsertions) {
    std::string_view pattern = kLines[insertion.line];
    std::size_t at = pattern.find(insertion.mark);
    std::string_view before = pattern.substr(0, at), after = pattern.substr(at + insertion.mark.size());
    std::string_view line = lines[insertion.line];
    // The length is tested because the two parts could overlap. For the process name they are
    // $procName = ' with 13 characters and a closing quote with 1; a line of just $procName = '
    // starts and ends as asked, yet 13 is less than 14. Without this test the length of the middle
    // would wrap below zero.
    if (line.size() < before.size() + after.size() || !line.starts_with(before) || !line.ends_with(after))
      return std::nullopt;
    std::string_view middle = line.substr(before.size(), line.size() - before.size() - after.size());
    if (!insertion.doubled) {
      // A quote left in the version is not refused here. Generating the script again drops it, so
      // the text comes out different and launcher_main turns the script away.
      values.*(insertion.field) = std::string(middle);
      continue;
    }
    auto value = undoubled(middle);
    if (!value) return std::nullopt;
    values.*(insertion.field) = std::move(*value);
  }
  return values;
}

}  // namespace tarvenix::updater
