// The print setup dialog every label print and PDF passes through: sticker
// size from the paper presets or typed, orientation, copies, the printer's
// margin offsets, the user's own saved presets, a live preview, then Print
// Labels or Save as PDF. It stays mounted with the studio, so margins, guides
// and the naming row keep their values between openings.

import { FileDown, Minus, Plus, Printer, RotateCcw, Save, Trash2, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { dbService } from '../shell/dbService';
import { formatCurrency } from '../shell/money';
import { useAppStore } from '../shell/store';
import { barcodeSvg, PLAIN_BARCODE } from './codeImages';
import { exportLabelPdf } from './labelOutput';
import type { LabelPreviewData } from './labelPrint';
import { loadSavedPresets, storeSavedPresets, type LabelsDb } from './labelsData';
import {
  applyOrientation,
  CATEGORY_FILTERS,
  categoryFor,
  CUSTOM_PRESET_ID,
  inches,
  marginText,
  openingState,
  orientationFor,
  presetsIn,
  previewBox,
  stepSize,
  typedCopies,
  typedMargin,
  typedSize,
  type CategoryFilter,
  type Margins,
  type Orientation,
  type SavedLabelPreset,
  type SetupLabelType,
} from './printSetup';
import { useQr } from './useLabelImages';
import './labelSetup.css';
import { useDialogFocus } from '../shell/dialogFocus';

export interface LabelPrintRequest {
  pageSize: string;
  margins: string;
  copies: number;
}

export interface LabelPrintSetupModalProps {
  isOpen: boolean;
  onClose(): void;
  onPrint(request: LabelPrintRequest): void;
  labelType?: SetupLabelType;
  currentPageSize?: string;
  copies?: number;
  previewData?: LabelPreviewData;
  db?: LabelsDb;
}

const notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => useAppStore.getState().addToast(type, message);
const ZERO_MARGINS: Margins = { top: 0, right: 0, bottom: 0, left: 0 };
const MARGIN_SIDES: readonly (readonly [keyof Margins, string])[] = [['top', 'Top'], ['bottom', 'Bottom'], ['left', 'Left'], ['right', 'Right']];
const isField = (target: EventTarget | null): boolean => target instanceof HTMLElement && ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);

export function LabelPrintSetupModal({ isOpen, onClose, onPrint, labelType = 'retail', currentPageSize, copies: askedCopies = 1, previewData = {}, db = dbService }: LabelPrintSetupModalProps) {
  const [width, setWidth] = useState(50);
  const [height, setHeight] = useState(25);
  const [margins, setMargins] = useState<Margins>(ZERO_MARGINS);
  const [orientation, setOrientation] = useState<Orientation>('landscape');
  const [copies, setCopies] = useState(1);
  const [presetId, setPresetId] = useState('t_50x25');
  const [saved, setSaved] = useState<SavedLabelPreset[]>([]);
  const [naming, setNaming] = useState(false);
  const [presetName, setPresetName] = useState('');
  const [guides, setGuides] = useState(true);
  const [filter, setFilter] = useState<CategoryFilter>('All');
  const [pdfBusy, setPdfBusy] = useState(false);

  useEffect(() => {
    if (!isOpen) return;
    loadSavedPresets(db).then(
      (list) => list && setSaved(list),
      () => undefined,
    );
  }, [isOpen, db]);

  useEffect(() => {
    if (!isOpen) return;
    const opening = openingState(currentPageSize, askedCopies);
    if (opening.size) {
      setWidth(opening.size.width);
      setHeight(opening.size.height);
      setOrientation(opening.size.orientation);
      setPresetId(opening.size.presetId);
    }
    setCopies(opening.copies);
    setFilter(categoryFor(labelType));
  }, [isOpen, currentPageSize, askedCopies, labelType]);

  const request = (): LabelPrintRequest => ({ pageSize: `${width}mm ${height}mm`, margins: marginText(margins), copies });
  const print = () => {
    onPrint(request());
    onClose();
  };
  const printRef = useRef(print);
  const dialogRef = useRef<HTMLDivElement>(null);
  // Mounted while closed: the focus is taken each time it opens.
  // Enter prints unless a field has the focus, so the dialog opens with the focus on itself.
  useDialogFocus(dialogRef, isOpen, true);
  printRef.current = print;
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const namingRef = useRef(naming);
  namingRef.current = naming;

  useEffect(() => {
    if (!isOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        setNaming(false);
        closeRef.current();
      } else if (e.key === 'Enter' && !namingRef.current && !isField(e.target)) {
        e.preventDefault();
        e.stopPropagation();
        printRef.current();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [isOpen]);

  const previewCode = previewData.barcode || previewData.tagId || 'QZ-1001-9876';
  const hiddenBars = useMemo(() => (isOpen ? barcodeSvg(previewCode, 'CODE128', PLAIN_BARCODE) : ''), [isOpen, previewCode]);
  const hiddenQr = useQr(isOpen ? previewCode : '', 300, true);

  if (!isOpen) return null;

  const setSize = (w: number, h: number) => {
    setWidth(w);
    setHeight(h);
    setPresetId(CUSTOM_PRESET_ID);
  };
  const turn = (o: Orientation) => {
    const next = applyOrientation(width, height, o, presetId);
    setWidth(next.width);
    setHeight(next.height);
    setOrientation(next.orientation);
    setPresetId(next.presetId);
  };
  const writePresets = (list: SavedLabelPreset[]) => storeSavedPresets(db, list);

  const savePreset = () => {
    const name = presetName.trim();
    if (!name) {
      notify('warning', 'Please enter a preset name');
      return;
    }
    const preset: SavedLabelPreset = {
      id: `custom_${Date.now()}`, name, width, height,
      marginTop: margins.top, marginBottom: margins.bottom, marginLeft: margins.left, marginRight: margins.right, orientation,
    };
    const list = [...saved, preset];
    setSaved(list);
    writePresets(list).then(
      () => {
        notify('success', `Saved preset "${name}"`);
        setNaming(false);
        setPresetName('');
        setPresetId(preset.id);
      },
      () => notify('error', 'Failed to save preset'),
    );
  };

  const deletePreset = (preset: SavedLabelPreset) => {
    const list = saved.filter((p) => p.id !== preset.id);
    setSaved(list);
    if (presetId === preset.id) setPresetId(CUSTOM_PRESET_ID);
    writePresets(list).then(
      () => notify('info', 'Preset removed'),
      () => undefined,
    );
  };

  const applySaved = (preset: SavedLabelPreset) => {
    setWidth(preset.width);
    setHeight(preset.height);
    setMargins({ top: preset.marginTop, bottom: preset.marginBottom, left: preset.marginLeft, right: preset.marginRight });
    setOrientation(preset.orientation ?? orientationFor(preset.width, preset.height));
    setPresetId(preset.id);
  };

  const savePdf = async () => {
    setPdfBusy(true);
    try {
      await exportLabelPdf({ width, height, margins, copies, labelType, data: previewData, barcodeSvg: hiddenBars, qrPng: hiddenQr }, notify);
    } finally {
      setPdfBusy(false);
    }
  };

  const box = previewBox(width, height);
  const anyMargin = margins.top > 0 || margins.bottom > 0 || margins.left > 0 || margins.right > 0;

  return createPortal(
    <div className="lps-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={dialogRef} className="lps-panel" role="dialog" aria-modal="true" aria-label="Label & Barcode Print Setup">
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

        <div className="lps-body">
          <div className="lps-controls">
            <section>
              <h3>Label Paper &amp; Roll Presets</h3>
              <p className="lps-hint">Select matching sticker roll</p>
              <div className="lps-tabs" role="tablist">
                {CATEGORY_FILTERS.map((c) => (
                  <button key={c} type="button" role="tab" aria-selected={filter === c} className={filter === c ? 'on' : ''} onClick={() => setFilter(c)}>
                    {c}
                  </button>
                ))}
              </div>
              <div className="lps-presets">
                {presetsIn(filter).map((p) => (
                  <button
                    key={p.id}
                    type="button"
                    className={`lps-preset${presetId === p.id ? ' on' : ''}`}
                    aria-pressed={presetId === p.id}
                    onClick={() => {
                      setWidth(p.width);
                      setHeight(p.height);
                      setOrientation(orientationFor(p.width, p.height));
                      setPresetId(p.id);
                    }}
                  >
                    <strong>{p.name}</strong>
                    <span>{p.desc}</span>
                  </button>
                ))}
              </div>
            </section>

            {saved.length > 0 && (
              <section>
                <h3>Your Custom Saved Presets</h3>
                <div className="lps-chips">
                  {saved.map((p) => (
                    <span key={p.id} className={`lps-chip${presetId === p.id ? ' on' : ''}`}>
                      <button type="button" onClick={() => applySaved(p)}>
                        {p.name} ({p.width}×{p.height}mm)
                      </button>
                      <button type="button" className="lps-chip-delete" title="Delete preset" aria-label="Delete preset" onClick={() => deletePreset(p)}>
                        <Trash2 size={13} />
                      </button>
                    </span>
                  ))}
                </div>
              </section>
            )}

            <section className="lps-grid2">
              <SizeField label="Width (mm)" value={width} min={5} max={300} fallback={50} onChange={(w) => setSize(w, height)} />
              <SizeField label="Height (mm)" value={height} min={5} max={420} fallback={25} onChange={(h) => setSize(width, h)} />
            </section>

            <section className="lps-grid2">
              <div>
                <h3>Print Orientation</h3>
                <div className="lps-toggle">
                  <button type="button" className={orientation === 'portrait' ? 'on' : ''} onClick={() => turn('portrait')}>
                    Portrait
                  </button>
                  <button type="button" className={orientation === 'landscape' ? 'on' : ''} onClick={() => turn('landscape')}>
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

            <section>
              <div className="lps-row-head">
                <h3>Hardware Margins Offset (mm)</h3>
                {anyMargin && (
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

            <section>
              {!naming ? (
                <button type="button" className="lps-save-open" onClick={() => setNaming(true)}>
                  <Save size={14} /> Save Current Settings as Custom Preset
                </button>
              ) : (
                <div className="lps-naming">
                  <label>
                    <span>Preset Name</span>
                    <input
                      autoFocus
                      placeholder="e.g., My Grocery 50×25 Roll"
                      value={presetName}
                      onChange={(e) => setPresetName(e.target.value)}
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') {
                          e.preventDefault();
                          savePreset();
                        }
                      }}
                    />
                  </label>
                  <div className="lps-naming-actions">
                    <button type="button" className="lps-primary" onClick={savePreset}>
                      Save
                    </button>
                    <button type="button" onClick={() => setNaming(false)}>
                      Cancel
                    </button>
                  </div>
                  <p className="lps-hint">
                    Saves: {width}×{height}mm, margins: {margins.top}/{margins.right}/{margins.bottom}/{margins.left}mm, {orientation}
                  </p>
                </div>
              )}
            </section>
          </div>

          <aside className="lps-preview">
            <div className="lps-row-head">
              <h3>
                Live Sticker Preview <span className="lps-badge small">100% Vector</span>
              </h3>
              <button
                type="button"
                className={`lps-guides${guides ? ' on' : ''}`}
                title={guides ? 'Hide margin lines' : 'Show margin lines'}
                aria-pressed={guides}
                onClick={() => setGuides((g) => !g)}
              >
                Margin Guides
              </button>
            </div>
            <div className="lps-stage">
              <div className="lps-sticker" style={{ width: box.width, height: box.height }}>
                {guides && anyMargin && (
                  <div
                    className="lps-margin-box"
                    style={{
                      top: `${(margins.top / height) * 100}%`,
                      bottom: `${(margins.bottom / height) * 100}%`,
                      left: `${(margins.left / width) * 100}%`,
                      right: `${(margins.right / width) * 100}%`,
                    }}
                  >
                    <span>Print Margin</span>
                  </div>
                )}
                <StickerContent labelType={labelType} data={previewData} code={previewCode} boxHeight={box.height} />
              </div>
            </div>
            <dl className="lps-facts">
              <div>
                <dt>Sticker Dimensions</dt>
                <dd>{width} × {height} mm</dd>
              </div>
              <div>
                <dt>Print Queue</dt>
                <dd>
                  {copies} {copies === 1 ? 'Label' : 'Labels'}
                </dd>
              </div>
            </dl>
          </aside>
        </div>

        <footer className="lps-foot">
          <span className="lps-hint">
            <kbd>Enter</kbd> prints · <kbd>Esc</kbd> cancels
          </span>
          <div className="lps-foot-actions">
            <button type="button" onClick={onClose}>
              Cancel
            </button>
            <button type="button" disabled={pdfBusy} onClick={() => void savePdf()}>
              <FileDown size={15} /> {pdfBusy ? 'Generating...' : 'Save as PDF'}
            </button>
            <button type="button" className="lps-primary" onClick={print}>
              <Printer size={15} /> Print Labels ({copies})
            </button>
          </div>
        </footer>
      </div>
    </div>,
    document.body,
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

function StickerContent({ labelType, data, code, boxHeight }: { labelType: SetupLabelType; data: LabelPreviewData; code: string; boxHeight: number }) {
  const barHeight = Math.min(32, Math.max(20, Math.round(boxHeight * 0.35)));
  const bars = useMemo(() => barcodeSvg(code, 'CODE128', { width: 1.2, height: barHeight, margin: 0 }), [code, barHeight]);
  if (labelType === 'jewelry') {
    return (
      <div className="lps-tag">
        <div className="lps-tag-wing">
          <strong>{(data.brandName || 'TARVENIX').toUpperCase()}</strong>
          <span>{data.productName || 'Specialty Item'}</span>
          <code>{data.tagId || 'TAG-001'}</code>
        </div>
        <div className="lps-tag-fold">FOLD</div>
        <div className="lps-tag-wing right">
          <span>{data.purity || 'TAG-SPEC'}</span>
          <span>NW: {data.netWeightJewelry ?? 6.12}g</span>
          <strong>{formatCurrency(data.price ?? 0)}</strong>
        </div>
      </div>
    );
  }
  const price = data.price || 110;
  return (
    <div className="lps-retail">
      {data.storeName && <div className="lps-store">{data.storeName}</div>}
      <div className="lps-name" title={data.productName || undefined}>
        {data.productName || 'Basmati Rice Premium (Loose/Bag)'}
      </div>
      <div className="lps-bars" dangerouslySetInnerHTML={{ __html: bars }} />
      <code>{code}</code>
      <div className="lps-price">
        {data.mrp !== undefined && data.mrp > price ? (
          <>
            <s>₹{data.mrp}</s> <strong>₹{price}</strong>
          </>
        ) : (
          <strong>₹{price}</strong>
        )}
      </div>
      {data.netWeight && <div className="lps-weight">{data.netWeight}</div>}
    </div>
  );
}
