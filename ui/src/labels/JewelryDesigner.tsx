// The jewellery tag designer: style presets, the live dumbbell roll preview
// (flat or folded on a ring), copies and print, the calibration guide and the
// tag's content and layout.

import { Printer, Sparkles } from 'lucide-react';
import { useMemo } from 'react';
import { barcodeSvg } from './codeImages';
import {
  applyStylePreset,
  buildQrText,
  CODE_STYLE_CHOICES,
  CURRENCY_CHOICES,
  generateTagId,
  JEWELRY_STYLE_PRESETS,
  WING_LAYOUT_CHOICES,
  type LabelFields,
} from './labelFields';
import { jewelryTagElement, tagSizeCss } from './labelMarkup';
import { JEWELRY_TAG_PRESETS, presetAt } from './labelPresets';
import { setFields, type StudioState } from './studioRules';
import { ChoiceField, CountField, NumberField, OptionCard, Panel, Switch, TextField, Tips } from './studioParts';
import { useNonceStyle, useQr } from './useLabelImages';

interface Props {
  state: StudioState;
  update(change: (s: StudioState) => StudioState): void;
  onPrint(qrSvg: string, barcodeSvg: string): void;
}

const TAG_BARCODE = { width: 1, height: 26, margin: 0 };

export function JewelryDesigner({ state, update, onPrint }: Props) {
  const f = state.fields;
  const preset = presetAt(JEWELRY_TAG_PRESETS, state.tagPresetIndex);
  const qrText = buildQrText(f, 'jewelry');
  const previewQr = useQr(f.codeStyle === 'qr' ? qrText : '', 34);
  const printQr = useQr(f.codeStyle === 'qr' ? qrText : '', 90);
  const bars = useMemo(() => barcodeSvg(f.tagId || 'TAG-001', 'CODE128', TAG_BARCODE), [f.tagId]);
  useNonceStyle('label-tag-preview-size', tagSizeCss(preset));
  const onFields = (change: Partial<LabelFields>) => update((s) => setFields(s, change));
  const set = <K extends keyof LabelFields>(key: K) => (value: LabelFields[K]) => onFields({ [key]: value } as Partial<LabelFields>);
  const tagHtml = jewelryTagElement({ fields: f, preset, qrSvg: previewQr, barcodeSvg: bars });
  const tips: readonly (readonly [string, string])[] = [
    ['Windows Label Size', `Add a custom page size of ${preset.totalWidth} × ${preset.height} in the printer's preferences.`],
    ['Zero Margin Print Setup', 'Set margins to "None" and scale to 100 % in the print dialog.'],
    ['Gap / Notch Sensor', 'Tag rolls have gaps between labels; calibrate with the feed button.'],
    ['Loop Tail (No Glue on Item)', 'The tail has no glue: it loops through the piece and the wings stick together.'],
    ['Offline QR Text', 'The QR code carries plain text (brand, item, specs, price, tag) that a phone camera reads without a network.'],
    ['POS Hardware Quick Billing', 'A scanner on the point-of-sale screen adds the tagged item.'],
  ];

  return (
    <div className="ls-designer">
      <Panel title="Category Style Presets" sub="Click to apply standard tags">
        <div className="ls-formats">
          {JEWELRY_STYLE_PRESETS.map((p) => (
            <OptionCard key={p.id} on={f.stylePreset === p.id} title={p.label} line={p.sub} onClick={() => update((s) => ({ ...s, fields: applyStylePreset(s.fields, p) }))} />
          ))}
        </div>
      </Panel>

      <Panel title="1:1 Live Thermal Dumbbell Roll Preview" className="ls-preview-panel">
        <span className="ls-chip">
          {preset.totalWidth} × {preset.height}
        </span>
        <div className="ls-toggle">
          {(['flat', 'folded'] as const).map((v) => (
            <button key={v} type="button" className={state.view === v ? 'on' : ''} onClick={() => update((s) => ({ ...s, view: v }))}>
              {v === 'flat' ? 'Flat Roll' : 'Folded on Ring'}
            </button>
          ))}
        </div>
        <div className="ls-preview-stage">
          {state.view === 'flat' ? (
            <div className="jewelry-print-wrapper ls-tag-preview" title={qrText} dangerouslySetInnerHTML={{ __html: tagHtml }} />
          ) : (
            <div className="ls-folded">
              <div className="ls-ring">RING</div>
              <div className="jewelry-print-wrapper ls-tag-preview ls-tag-hanging" dangerouslySetInnerHTML={{ __html: tagHtml }} />
              <p>Two wings stick back-to-back while center tail loops safely through jewelry</p>
            </div>
          )}
        </div>
        <div className="ls-preview-actions">
          <CountField label="Copies to Print:" value={state.jewelryCopies} max={1000} onChange={(jewelryCopies) => update((s) => ({ ...s, jewelryCopies }))} />
          <button type="button" className="ls-primary" onClick={() => onPrint(printQr, bars)}>
            <Printer size={15} /> Print {state.jewelryCopies} Dumbbell Tags
          </button>
        </div>
      </Panel>

      <Tips title="Thermal Printer Setup & Calibration Guide (Dumbbell Roll)" tips={tips} />

      <Panel title="Tag Content & Layout Customization" sub="Toggle fields ON/OFF or edit text">
        <div className="ls-fields">
          <TextField label="Brand / Store Name" value={f.brand} onChange={set('brand')} toggle={<Switch on={f.printBrand} onChange={set('printBrand')} label="Print Brand" />} />
          <TextField label="Product Name (Print by Name)" value={f.itemName} onChange={set('itemName')} toggle={<Switch on={f.printItemName} onChange={set('printItemName')} label="Print Name" />} />
          <TextField label="Material / Purity / Plating" value={f.material} onChange={set('material')} toggle={<Switch on={f.printMaterial} onChange={set('printMaterial')} label="Print Material" />} />
          <TextField label="Extra Details / Size / Weight" value={f.specs} onChange={set('specs')} toggle={<Switch on={f.printSpecs} onChange={set('printSpecs')} label="Print Specs" />} />
          <NumberField label="Selling Price / MRP" value={f.jewelryPrice} onChange={set('jewelryPrice')} toggle={<Switch on={f.printPrice} onChange={set('printPrice')} label="Print Price" />} />
          <ChoiceField label="Currency" value={f.currency} choices={CURRENCY_CHOICES} onChange={set('currency')} />
          <div className="ls-field">
            <TextField label="Tag ID / SKU Value" value={f.tagId} onChange={set('tagId')} />
            <button
              type="button"
              className="ls-auto"
              onClick={() =>
                update((s) => {
                  const id = generateTagId(s.fields.brand);
                  return setFields(s, { tagId: id, code: id });
                })
              }
            >
              <Sparkles size={13} /> Auto Generate
            </button>
          </div>
          <ChoiceField label="Code Style" value={f.codeStyle} choices={CODE_STYLE_CHOICES} onChange={set('codeStyle')} />
          <ChoiceField label="Wing Layout" value={f.wingLayout} choices={WING_LAYOUT_CHOICES} onChange={set('wingLayout')} />
          <ChoiceField
            label="Tag Roll Preset"
            value={String(state.tagPresetIndex)}
            choices={JEWELRY_TAG_PRESETS.map((p, i) => [String(i), p.name] as const)}
            onChange={(v) => update((s) => ({ ...s, tagPresetIndex: Number(v) }))}
          />
        </div>
      </Panel>
    </div>
  );
}
