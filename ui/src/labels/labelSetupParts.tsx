// The print setup dialog's controls, one section each: the heading, the
// paper presets, the saved presets, size, orientation and copies, the
// printer's margin offsets, the naming row and the footer's buttons.

import { FileDown, Minus, Plus, Printer, RotateCcw, Save, Trash2, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { CATEGORY_FILTERS, inches, presetsIn, stepSize, typedCopies, typedMargin, typedSize, type Margins } from './printSetup';
import { ZERO_MARGINS, type SavedPresets, type SetupForm } from './useLabelSetup';

const MARGIN_SIDES: readonly (readonly [keyof Margins, string])[] = [['top', 'Top'], ['bottom', 'Bottom'], ['left', 'Left'], ['right', 'Right']];

export const anyMargin = (margins: Margins): boolean => margins.top > 0 || margins.bottom > 0 || margins.left > 0 || margins.right > 0;

export function SetupHeader({ width, height, onClose }: { width: number; height: number; onClose(): void }) {
  return (
    <header className="lps-head">
      <div>
        <div className="lps-title-row">
          <h2>Label &amp; Barcode Print Setup</h2>
          <span className="lps-badge">Tarvenix Studio</span>
        </div>
        <p>Configure sticker dimensions, paper roll layout &amp; print options</p>
      </div>
      <span className="lps-size-chip">{width} × {height} mm</span>
      <button type="button" className="lps-close" title="Close (Esc)" aria-label="Close (Esc)" onClick={onClose}>
        <X size={18} />
      </button>
    </header>
  );
}

export function PaperPresets({ form }: { form: SetupForm }) {
  const { filter, presetId } = form;
  return (
    <section>
      <h3>Label Paper &amp; Roll Presets</h3>
      <p className="lps-hint">Select matching sticker roll</p>
      <div className="lps-tabs" role="tablist">
        {CATEGORY_FILTERS.map((c) => (
          <button key={c} type="button" role="tab" aria-selected={filter === c} className={filter === c ? 'on' : ''} onClick={() => form.setFilter(c)}>
            {c}
          </button>
        ))}
      </div>
      <div className="lps-presets">
        {presetsIn(filter).map((p) => (
          <button key={p.id} type="button" className={`lps-preset${presetId === p.id ? ' on' : ''}`} aria-pressed={presetId === p.id} onClick={() => form.choosePaper(p)}>
            <strong>{p.name}</strong>
            <span>{p.desc}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

export function SavedPresetChips({ presets, form }: { presets: SavedPresets; form: SetupForm }) {
  if (presets.saved.length === 0) return null;
  return (
    <section>
      <h3>Your Custom Saved Presets</h3>
      <div className="lps-chips">
        {presets.saved.map((p) => (
          <span key={p.id} className={`lps-chip${form.presetId === p.id ? ' on' : ''}`}>
            <button type="button" onClick={() => form.applySaved(p)}>
              {p.name} ({p.width}×{p.height}mm)
            </button>
            <button type="button" className="lps-chip-delete" title="Delete preset" aria-label="Delete preset" onClick={() => presets.remove(p)}>
              <Trash2 size={13} />
            </button>
          </span>
        ))}
      </div>
    </section>
  );
}

export function SizeFields({ form }: { form: SetupForm }) {
  const { width, height } = form;
  return (
    <section className="lps-grid2">
      <SizeField label="Width (mm)" value={width} min={5} max={300} fallback={50} onChange={(w) => form.setSize(w, height)} />
      <SizeField label="Height (mm)" value={height} min={5} max={420} fallback={25} onChange={(h) => form.setSize(width, h)} />
    </section>
  );
}

function SizeField({ label, value, min, max, fallback, onChange }: { label: string; value: number; min: number; max: number; fallback: number; onChange(v: number): void }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  return (
    <div>
      <h3>
        {label} <span className="lps-inch">{inches(value)}</span>
      </h3>
      <div className="lps-stepper">
        <button type="button" aria-label={`Decrease ${label}`} onClick={() => onChange(stepSize(value, -0.5, min, max))}>
          <Minus size={14} />
        </button>
        <input
          aria-label={label}
          inputMode="decimal"
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            onChange(typedSize(e.target.value, fallback));
          }}
        />
        <button type="button" aria-label={`Increase ${label}`} onClick={() => onChange(stepSize(value, 0.5, min, max))}>
          <Plus size={14} />
        </button>
      </div>
    </div>
  );
}

export function OrientationAndCopies({ form }: { form: SetupForm }) {
  const { orientation, copies, setCopies } = form;
  return (
    <section className="lps-grid2">
      <div>
        <h3>Print Orientation</h3>
        <div className="lps-toggle">
          <button type="button" className={orientation === 'portrait' ? 'on' : ''} onClick={() => form.turn('portrait')}>
            Portrait
          </button>
          <button type="button" className={orientation === 'landscape' ? 'on' : ''} onClick={() => form.turn('landscape')}>
            Landscape
          </button>
        </div>
      </div>
      <div>
        <h3>Copies to Print</h3>
        <div className="lps-stepper">
          <button type="button" aria-label="Fewer copies" onClick={() => setCopies((c) => Math.max(1, c - 1))}>
            <Minus size={14} />
          </button>
          <input aria-label="Copies to Print" inputMode="numeric" value={copies} onChange={(e) => setCopies(typedCopies(e.target.value))} />
          <button type="button" aria-label="More copies" onClick={() => setCopies((c) => Math.min(9999, c + 1))}>
            <Plus size={14} />
          </button>
        </div>
      </div>
    </section>
  );
}

export function MarginOffsets({ form }: { form: SetupForm }) {
  const { margins, setMargins } = form;
  return (
    <section>
      <div className="lps-row-head">
        <h3>Hardware Margins Offset (mm)</h3>
        {anyMargin(margins) && (
          <button type="button" className="lps-link" onClick={() => setMargins(ZERO_MARGINS)}>
            <RotateCcw size={12} /> Reset to 0mm
          </button>
        )}
      </div>
      <div className="lps-margins">
        {MARGIN_SIDES.map(([side, label]) => (
          <label key={side}>
            <span>{label}</span>
            <input
              type="number"
              min={0}
              max={30}
              step={0.5}
              aria-label={`${label} margin`}
              value={margins[side]}
              onChange={(e) => setMargins((m) => ({ ...m, [side]: typedMargin(e.target.value) }))}
            />
          </label>
        ))}
      </div>
    </section>
  );
}

export function SavePresetRow({ presets, form }: { presets: SavedPresets; form: SetupForm }) {
  const { width, height, margins, orientation } = form;
  if (!presets.naming) {
    return (
      <section>
        <button type="button" className="lps-save-open" onClick={() => presets.setNaming(true)}>
          <Save size={14} /> Save Current Settings as Custom Preset
        </button>
      </section>
    );
  }
  return (
    <section>
      <div className="lps-naming">
        <label>
          <span>Preset Name</span>
          <input
            autoFocus
            placeholder="e.g., My Grocery 50×25 Roll"
            value={presets.presetName}
            onChange={(e) => presets.setPresetName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                presets.save();
              }
            }}
          />
        </label>
        <div className="lps-naming-actions">
          <button type="button" className="lps-primary" onClick={presets.save}>
            Save
          </button>
          <button type="button" onClick={() => presets.setNaming(false)}>
            Cancel
          </button>
        </div>
        <p className="lps-hint">
          Saves: {width}×{height}mm, margins: {margins.top}/{margins.right}/{margins.bottom}/{margins.left}mm, {orientation}
        </p>
      </div>
    </section>
  );
}

export function SetupFooter({ copies, pdfBusy, onClose, onPdf, onPrint }: { copies: number; pdfBusy: boolean; onClose(): void; onPdf(): void; onPrint(): void }) {
  return (
    <footer className="lps-foot">
      <span className="lps-hint">
        <kbd>Enter</kbd> prints · <kbd>Esc</kbd> cancels
      </span>
      <div className="lps-foot-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" disabled={pdfBusy} onClick={onPdf}>
          <FileDown size={15} /> {pdfBusy ? 'Generating...' : 'Save as PDF'}
        </button>
        <button type="button" className="lps-primary" onClick={onPrint}>
          <Printer size={15} /> Print Labels ({copies})
        </button>
      </div>
    </footer>
  );
}
