// The designer of retail and pharmacy labels: format buttons, the 1:1 live
// preview (the very markup that prints), the label fields, symbology and
// roll or sheet presets, and the calibration tips.

import { FileCode2, Printer } from 'lucide-react';
import { useRef } from 'react';
import { SYMBOLOGY_CHOICES } from './codeImages';
import { buildQrText, hasPharmacyTrade, qrView, type LabelFields } from './labelFields';
import { chooseLabelKind, labelSizeCss, retailLabelElement } from './labelMarkup';
import { RetailFields } from './RetailFields';
import {
  chooseFormat,
  currentPreset,
  PHARMACY_FORMAT_BUTTONS,
  pickPreset,
  presetBadge,
  presetsFor,
  RETAIL_FORMAT_BUTTONS,
  setFields,
  setSymbology,
  type StudioState,
} from './studioRules';
import { ChoiceField, CountField, OptionCard, Panel, Tips } from './studioParts';
import { useNonceStyle, useRetailCodeImage } from './useLabelImages';

interface Props {
  state: StudioState;
  update(change: (s: StudioState) => StudioState): void;
  onPrint(codeSvg: string): void;
  onSvg(holder: Element | null): void;
}

const RETAIL_TIPS: readonly (readonly [string, string])[] = [
  ['Zero Margin Print Setup', 'In the printer dialog set margins to "None" and scale to "Actual Size" / 100 %.'],
  ['Continuous Roll Feeding', 'Each label ends its page, so no blank label trails after a batch.'],
  ['A4 Sticker Sheets (Oddy)', 'Choose paper size A4 with margins off for the 65-, 40- and 24-up sheets.'],
  ['Symbology Selection', 'Code128 suits alphanumeric SKUs; QR carries multi-line label text.'],
  ['Instant POS Billing Scan', 'The point-of-sale screen adds a scanned item with a chime.'],
  ['Crisp Vector Graphics', 'Codes print as SVG with crisp edges for 203 and 300 DPI heads.'],
];

export function RetailDesigner({ state, update, onPrint, onSvg }: Props) {
  const preset = currentPreset(state);
  const f = state.fields;
  const kind = chooseLabelKind(state.format, preset.id, f);
  const qrText = buildQrText(f, qrView(state.mode, state.designer));
  const image = useRetailCodeImage(kind, f.code, qrText, state.symbology, state.barHeight, state.moduleWidth);
  useNonceStyle('label-preview-size', labelSizeCss(preset));
  const previewRef = useRef<HTMLDivElement>(null);
  const noCode = f.code === '' && (kind === 'standard' || kind === 'kirana');
  const codeHtml = noCode ? '<div class="ls-no-code">No Barcode Set</div>' : image.preview;
  const html = retailLabelElement({ fields: f, kind, preset, codeSvg: codeHtml });
  const formats = state.mode === 'pharmacy' ? PHARMACY_FORMAT_BUTTONS : RETAIL_FORMAT_BUTTONS;
  const onFields = (change: Partial<LabelFields>) => update((s) => setFields(s, change));

  return (
    <div className="ls-designer">
      <Panel title="Label Format & Layout Style" sub="Select format for items or shelf edges">
        <div className="ls-formats">
          {formats.map((b) => (
            <OptionCard key={b.format} on={state.format === b.format} title={b.title} line={b.line} onClick={() => update((s) => chooseFormat(s, b.format))} />
          ))}
        </div>
      </Panel>

      <Panel title="1:1 Live Label Preview" className="ls-preview-panel">
        <span className="ls-chip">
          {preset.width} × {preset.height}
        </span>
        <div className="ls-preview-stage">
          <div ref={previewRef} className={`barcode-print-grid ${preset.type === 'a4' ? 'sheet-grid' : 'roll-grid'} ls-preview`} dangerouslySetInnerHTML={{ __html: html }} />
        </div>
        <div className="ls-preview-actions">
          <button type="button" onClick={() => onSvg(previewRef.current?.querySelector('.barcode, .talker-barcode-box') ?? null)}>
            <FileCode2 size={15} /> SVG
          </button>
          <button type="button" className="ls-primary" onClick={() => onPrint(image.forPrint)}>
            <Printer size={15} /> Print Labels
          </button>
        </div>
      </Panel>

      <RetailFields fields={f} format={state.format} pharmacyShop={hasPharmacyTrade(state.trades)} onChange={onFields} />

      <Panel title="Symbology & Sheet Presets">
        <div className="ls-fields">
          <ChoiceField label="Symbology" value={state.symbology} choices={SYMBOLOGY_CHOICES} onChange={(v) => update((s) => setSymbology(s, v))} />
          <label className="ls-field">
            <span className="ls-field-label">Bar Height {state.barHeight}px</span>
            <input type="range" min={20} max={80} value={state.barHeight} aria-label="Bar Height" onChange={(e) => update((s) => ({ ...s, barHeight: Number(e.target.value) }))} />
          </label>
          <CountField label="Copies to Print" value={state.copies} max={500} onChange={(copies) => update((s) => ({ ...s, copies }))} />
        </div>
        <h4 className="ls-subhead">{state.mode === 'pharmacy' ? 'Select Pharmacy Thermal Roll or Sheet Preset' : 'Select Printer Roll or Sheet Preset'}</h4>
        <div className="ls-presets">
          {presetsFor(state.mode).map((p, i) => {
            const badge = presetBadge(p.id);
            return (
              <OptionCard
                key={p.id}
                className="ls-preset"
                on={state.presetIndex === i}
                title={
                  <>
                    {p.name} {badge && <em className="ls-badge">{badge}</em>}
                  </>
                }
                line={p.desc}
                onClick={() => update((s) => pickPreset(s, i))}
              />
            );
          })}
        </div>
      </Panel>

      <Tips title="Retail & Roll Printing Calibration Tips" tips={RETAIL_TIPS} />
    </div>
  );
}
