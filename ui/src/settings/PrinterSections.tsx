// The receipt printer and the label printer sections, each with its test
// print made from the form as it stands.
import { Check, ChevronDown, Info, Printer, Save, Tag } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import {
  chooseLabelPreset,
  currentLabelPreset,
  CUSTOM_PRESET_ID,
  LABEL_MARGINS,
  LABEL_PRESET_GROUPS,
  labelPrinterForm,
  labelPrinterRows,
  presetSizeText,
  PRINTER_WIDTHS,
  RECEIPT_SWITCHES,
  receiptPrinterForm,
  receiptPrinterRows,
  typeLabelMargin,
  typeLabelSize,
  type LabelPrinterForm,
  type ReceiptPrinterForm,
} from './printerSettings';
import type { ShopProfileForm } from './profileForm';
import { ActionButton, NumberField, SettingsCard, SwitchRow, useSectionSave } from './settingsParts';
import { printTestLabel, printTestReceipt } from './testPrints';
import { printFailureText, type PrintOutcome } from '../shell/thermalPrint';
import { useAppStore } from '../shell/store';

/** A test print that did not reach the printer says so, as a bill's print does. */
function showPrintFailure(outcome: PrintOutcome) {
  const text = printFailureText(outcome);
  if (text) useAppStore.getState().addToast('error', text);
}

/** A section's form, taken afresh from the settings whenever they are (re)loaded. */
function useLoadedForm<T>(stored: ReadonlyMap<string, string>, read: (s: ReadonlyMap<string, string>) => T) {
  const [form, setForm] = useState(() => read(stored));
  useEffect(() => setForm(read(stored)), [stored, read]);
  return [form, setForm] as const;
}

export function ReceiptPrinterSection({ stored, profile, billedBy }: { stored: ReadonlyMap<string, string>; profile: ShopProfileForm; billedBy: string }) {
  const [form, setForm] = useLoadedForm(stored, receiptPrinterForm);
  const { busy, save } = useSectionSave();
  const set = (change: Partial<ReceiptPrinterForm>) => setForm((f) => ({ ...f, ...change }));

  return (
    <SettingsCard id="printer-configuration" icon={Printer} title="Printer Configuration" subtitle="Thermal receipt printer used for bills at this counter.">
      <div className="set-split">
        <div className="set-stack">
          <label className="set-field">
            <span className="set-label">Thermal Printer Width</span>
            <select
              className="set-input"
              value={form.printerWidth}
              title={PRINTER_WIDTHS.find((w) => w.value === form.printerWidth)?.text}
              onChange={(e) => set({ printerWidth: e.target.value as ReceiptPrinterForm['printerWidth'] })}
            >
              {PRINTER_WIDTHS.map((w) => (
                <option key={w.value} value={w.value}>
                  {w.text}
                </option>
              ))}
            </select>
            <span className="set-hint">Universal Support: Works with any standard USB, Bluetooth, ESC/POS, and Network Thermal Receipt Printer</span>
          </label>
          <label className="set-field">
            <span className="set-label">Custom Receipt Footer</span>
            <input
              className="set-input"
              placeholder="e.g., Thank you for shopping!"
              value={form.receiptFooterText}
              onChange={(e) => set({ receiptFooterText: e.target.value })}
            />
          </label>
          {form.showCustomTermsOnReceipt && (
            <label className="set-field">
              <span className="set-label">Custom Policy / Exchange Terms</span>
              <textarea
                className="set-input"
                rows={2}
                placeholder="Enter custom policy terms..."
                value={form.receiptTermsText}
                onChange={(e) => set({ receiptTermsText: e.target.value })}
              />
              <span className="set-hint">e.g. GOODS ONCE SOLD WILL NOT BE RETURNED...</span>
            </label>
          )}
        </div>
        <div className="set-switches">
          {RECEIPT_SWITCHES.map((s) => (
            <SwitchRow key={s.key} label={s.label} line={s.line} tag={'tag' in s ? s.tag : undefined} checked={form[s.key]} onChange={(on) => set({ [s.key]: on })} />
          ))}
        </div>
      </div>
      <div className="set-actions">
        <ActionButton kind="ghost" icon={Printer} onClick={() => void printTestReceipt(form, profile, billedBy).then(showPrintFailure)}>
          Test Print
        </ActionButton>
        <ActionButton icon={Save} busy={busy} onClick={() => void save(receiptPrinterRows(form), 'Printer configuration saved!', 'Failed to save printer config')}>
          Save Printer Config
        </ActionButton>
      </div>
    </SettingsCard>
  );
}

function PresetPicker({ form, onChoose }: { form: LabelPrinterForm; onChoose(id: string): void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const current = currentLabelPreset(form);

  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', away);
    return () => document.removeEventListener('mousedown', away);
  }, [open]);

  return (
    <div className="set-field set-preset" ref={box}>
      <span className="set-label">Label Paper &amp; Roll Preset</span>
      <button type="button" className="set-preset-current" aria-haspopup="listbox" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span className="set-preset-text">
          <span className="set-preset-name">
            {current.name}
            <span className="set-size-chip">{presetSizeText(current)}</span>
          </span>
          <span className="set-preset-desc">{current.desc}</span>
        </span>
        <ChevronDown size={16} className={open ? 'flip' : ''} aria-hidden="true" />
      </button>
      {open && (
        <div className="set-preset-list" role="listbox" aria-label="Label presets">
          {LABEL_PRESET_GROUPS.map((group) => (
            <div key={group.category} role="group" aria-label={group.category}>
              <div className="set-preset-group">{group.category}</div>
              {group.items.map((item) => {
                const selected = item.id === current.id;
                return (
                  <button
                    key={item.id}
                    type="button"
                    role="option"
                    aria-selected={selected}
                    className={`set-preset-item${selected ? ' selected' : ''}`}
                    onClick={() => {
                      onChoose(item.id);
                      setOpen(false);
                    }}
                  >
                    <span className="set-preset-text">
                      <span className="set-preset-name">
                        {item.name}
                        <span className="set-size-chip">{item.id === CUSTOM_PRESET_ID ? 'Variable' : presetSizeText(item)}</span>
                      </span>
                      <span className="set-preset-desc">{item.desc}</span>
                    </span>
                    {selected && <Check size={16} aria-hidden="true" />}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export function LabelPrinterSection({ stored, businessName }: { stored: ReadonlyMap<string, string>; businessName: string }) {
  const [form, setForm] = useLoadedForm(stored, labelPrinterForm);
  const { busy, save } = useSectionSave();
  const size = `${form.labelCustomWidth}×${form.labelCustomHeight}mm`;

  return (
    <SettingsCard
      id="label-printer-configuration"
      icon={Tag}
      title="Barcode & Label Printer Setup"
      tag="Universal Engine"
      subtitle="Dedicated configuration for thermal label rolls, adhesive stickers, and barcode tag printers."
    >
      <div className="set-info">
        <Info size={18} aria-hidden="true" />
        <div>
          <strong>POS Receipt Printer vs. Barcode Label Printer</strong>
          <p>
            The receipt printer prints bills on a continuous roll. The label printer feeds single stickers or tags, aligning each one by the gap or
            black mark between labels, so it needs the exact label size below.
          </p>
        </div>
      </div>
      <div className="set-split">
        <div className="set-stack">
          <label className="set-field">
            <span className="set-label">Label Printer Reference Name (Optional)</span>
            <input
              className="set-input"
              placeholder="e.g. Billing Desk Label Printer"
              value={form.labelPrinterName}
              onChange={(e) => setForm({ ...form, labelPrinterName: e.target.value })}
            />
            <span className="set-hint">
              Universal Hardware Support: Compatible with any direct thermal, thermal transfer, or standard Windows print spooler device.
            </span>
          </label>
          <PresetPicker form={form} onChoose={(id) => setForm((f) => chooseLabelPreset(f, id))} />
          <div className="set-grid two">
            <NumberField label="Label Width (mm)" min={10} max={300} value={form.labelCustomWidth} onType={(t) => setForm((f) => typeLabelSize(f, 'width', t))} />
            <NumberField label="Label Height (mm)" min={10} max={400} value={form.labelCustomHeight} onType={(t) => setForm((f) => typeLabelSize(f, 'height', t))} />
          </div>
        </div>
        <div className="set-stack">
          <div className="set-grid four">
            {LABEL_MARGINS.map((m) => (
              <NumberField key={m.key} label={m.label} min={0} max={20} value={form[m.key]} onType={(t) => setForm((f) => typeLabelMargin(f, m.key, t))} />
            ))}
          </div>
          <div className="set-field">
            <span className="set-label">Orientation</span>
            <div className="set-segmented" role="group" aria-label="Orientation">
              {(['portrait', 'landscape'] as const).map((o) => (
                <button
                  key={o}
                  type="button"
                  aria-pressed={form.labelOrientation === o}
                  className={form.labelOrientation === o ? 'on' : ''}
                  onClick={() => setForm({ ...form, labelOrientation: o })}
                >
                  {o === 'portrait' ? 'Portrait' : 'Landscape'}
                </button>
              ))}
            </div>
            <span className="set-hint">Choose print direction based on how labels are rolled in your printer.</span>
          </div>
          <SwitchRow
            label="Show Windows-Style Label Setup Dialog Before Print"
            tag="Recommended"
            line="Opens an interactive setup window in Barcode & Label Studio to verify size, adjust margins, preview, or download PDF before firing printer."
            checked={form.labelAutoOpen}
            onChange={(on) => setForm({ ...form, labelAutoOpen: on })}
          />
        </div>
      </div>
      <div className="set-actions">
        <ActionButton kind="ghost" icon={Printer} onClick={() => void printTestLabel(form, businessName).then(showPrintFailure)}>
          Test Print Label ({size})
        </ActionButton>
        <ActionButton
          icon={Save}
          busy={busy}
          onClick={() => void save(labelPrinterRows(form), 'Label printer configuration saved successfully!', 'Failed to save label printer config')}
        >
          Save Label Printer Setup
        </ActionButton>
      </div>
    </SettingsCard>
  );
}
