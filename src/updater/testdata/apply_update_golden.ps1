Add-Type -AssemblyName System.Windows.Forms
Add-Type -AssemblyName System.Drawing
[System.Windows.Forms.Application]::EnableVisualStyles()
$form = New-Object System.Windows.Forms.Form
$form.Text = 'Tarvenix Pro Updater'
$form.Size = New-Object System.Drawing.Size(440, 175)
$form.StartPosition = 'CenterScreen'
$form.FormBorderStyle = 'FixedDialog'
$form.ControlBox = $false
$form.TopMost = $true
$form.BackColor = [System.Drawing.Color]::White
$title = New-Object System.Windows.Forms.Label
$title.Text = 'Installing Tarvenix Pro v1.2.0 beta...'
$title.Font = New-Object System.Drawing.Font('Segoe UI', 12, [System.Drawing.FontStyle]::Bold)
$title.ForeColor = [System.Drawing.Color]::FromArgb(82, 55, 124)
$title.Location = New-Object System.Drawing.Point(24, 22)
$title.Size = New-Object System.Drawing.Size(380, 26)
$sub = New-Object System.Windows.Forms.Label
$sub.Text = 'Applying latest fixes and updates safely. Tarvenix Pro will restart automatically.'
$sub.Font = New-Object System.Drawing.Font('Segoe UI', 9)
$sub.ForeColor = [System.Drawing.Color]::FromArgb(80, 90, 105)
$sub.Location = New-Object System.Drawing.Point(24, 52)
$sub.Size = New-Object System.Drawing.Size(380, 34)
$bar = New-Object System.Windows.Forms.ProgressBar
$bar.Style = 'Marquee'
$bar.MarqueeAnimationSpeed = 28
$bar.Location = New-Object System.Drawing.Point(24, 96)
$bar.Size = New-Object System.Drawing.Size(380, 18)
$form.Controls.AddRange(@($title, $sub, $bar))
$timer = New-Object System.Windows.Forms.Timer
$timer.Interval = 250
$script:started = $false
$timer.Add_Tick({
if ($script:started) { return }
$script:started = $true
$timer.Stop()
$procName = 'Tarvenix Pro'
for ($i = 0; $i -lt 10; $i++) {
$running = Get-Process -Name $procName -ErrorAction SilentlyContinue
if (-not $running) { break }
[System.Windows.Forms.Application]::DoEvents()
Start-Sleep -Milliseconds 180
}
Get-Process -Name $procName -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
Start-Sleep -Milliseconds 400
$inst = '/home/o''brien/.cache/Tarvenix_Updates/Tarvenix_Pro_1.2.0beta_setup.exe'
$installOk = $false
try {
$p = Start-Process -FilePath $inst -ArgumentList '/S' -PassThru
while ($p -and -not $p.HasExited) { [System.Windows.Forms.Application]::DoEvents(); Start-Sleep -Milliseconds 120 }
$exitCode = if ($p) { $p.ExitCode } else { 1 }
if ($exitCode -eq 0) {
$installOk = $true
$sub.Text = 'Update installed! Restarting Tarvenix Pro...'
} else {
$sub.Text = "Installer exited with code $exitCode. Reopening Tarvenix Pro..."
}
} catch {
$sub.Text = 'Update cancelled or skipped. Reopening Tarvenix Pro...'
}
[System.Windows.Forms.Application]::DoEvents()
Start-Sleep -Milliseconds 600
$candidates = @('/opt/‘‘shop’’/Tarvenix Pro.exe', "$env:ProgramFiles\Tarvenix Pro\Tarvenix Pro.exe", "$env:LOCALAPPDATA\Tarvenix Pro\Tarvenix Pro.exe")
foreach ($c in $candidates) { if ($c -and (Test-Path $c)) { Start-Process -FilePath $c; break } }
if ($installOk) { Remove-Item -LiteralPath $inst -Force -ErrorAction SilentlyContinue }
$form.Close()
})
$timer.Start()
[void]$form.ShowDialog()
Remove-Item -LiteralPath $MyInvocation.MyCommand.Path -Force -ErrorAction SilentlyContinue
