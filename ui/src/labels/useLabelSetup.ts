// The print setup dialog's state: the sticker form (size, orientation,
// copies, margins, paper preset), the user's saved presets, the dialog's
// Enter and Escape, and its PDF copy. The dialog stays mounted while closed,
// so each piece starts its work when the dialog opens.

import { useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { useAppStore } from '../shell/store';
import { barcodeSvg, PLAIN_BARCODE } from './codeImages';
import { exportLabelPdf } from './labelOutput';
import type { LabelPreviewData } from './labelPrint';
import { loadSavedPresets, storeSavedPresets, type LabelsDb } from './labelsData';
import {
  applyOrientation,
  categoryFor,
  CUSTOM_PRESET_ID,
  openingState,
  orientationFor,
  type CategoryFilter,
  type Margins,
  type Orientation,
  type PaperPreset,
  type SavedLabelPreset,
  type SetupLabelType,
} from './printSetup';
import { useQr } from './useLabelImages';

export const notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => useAppStore.getState().addToast(type, message);
export const ZERO_MARGINS: Margins = { top: 0, right: 0, bottom: 0, left: 0 };
const isField = (target: EventTarget | null): boolean => target instanceof HTMLElement && ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);

export interface SetupForm {
  width: number;
  height: number;
  margins: Margins;
  orientation: Orientation;
  copies: number;
  presetId: string;
  filter: CategoryFilter;
  setMargins: Dispatch<SetStateAction<Margins>>;
  setCopies: Dispatch<SetStateAction<number>>;
  setPresetId(id: string): void;
  setFilter(filter: CategoryFilter): void;
  /** A typed or stepped size, which no longer matches a paper preset. */
  setSize(width: number, height: number): void;
  turn(orientation: Orientation): void;
  choosePaper(preset: PaperPreset): void;
  applySaved(preset: SavedLabelPreset): void;
}

/** The sticker form, set from the asked page size, copies and label kind each time the dialog opens. */
export function useSetupForm(isOpen: boolean, currentPageSize: string | undefined, askedCopies: number, labelType: SetupLabelType): SetupForm {
  const [width, setWidth] = useState(50);
  const [height, setHeight] = useState(25);
  const [margins, setMargins] = useState<Margins>(ZERO_MARGINS);
  const [orientation, setOrientation] = useState<Orientation>('landscape');
  const [copies, setCopies] = useState(1);
  const [presetId, setPresetId] = useState('t_50x25');
  const [filter, setFilter] = useState<CategoryFilter>('All');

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
  const choosePaper = (p: PaperPreset) => {
    setWidth(p.width);
    setHeight(p.height);
    setOrientation(orientationFor(p.width, p.height));
    setPresetId(p.id);
  };
  const applySaved = (preset: SavedLabelPreset) => {
    setWidth(preset.width);
    setHeight(preset.height);
    setMargins({ top: preset.marginTop, bottom: preset.marginBottom, left: preset.marginLeft, right: preset.marginRight });
    setOrientation(preset.orientation ?? orientationFor(preset.width, preset.height));
    setPresetId(preset.id);
  };
  return { width, height, margins, orientation, copies, presetId, filter, setMargins, setCopies, setPresetId, setFilter, setSize, turn, choosePaper, applySaved };
}

export interface SavedPresets {
  saved: SavedLabelPreset[];
  naming: boolean;
  setNaming(naming: boolean): void;
  presetName: string;
  setPresetName(name: string): void;
  save(): void;
  remove(preset: SavedLabelPreset): void;
}

/** The user's own presets: read again each time the dialog opens, written whole on every change. */
export function useSavedPresets(isOpen: boolean, db: LabelsDb, form: SetupForm): SavedPresets {
  const [saved, setSaved] = useState<SavedLabelPreset[]>([]);
  const [naming, setNaming] = useState(false);
  const [presetName, setPresetName] = useState('');

  useEffect(() => {
    if (!isOpen) return;
    loadSavedPresets(db).then(
      (list) => list && setSaved(list),
      () => undefined,
    );
  }, [isOpen, db]);

  const save = () => {
    const name = presetName.trim();
    if (!name) {
      notify('warning', 'Please enter a preset name');
      return;
    }
    const { width, height, margins, orientation } = form;
    const preset: SavedLabelPreset = {
      id: `custom_${Date.now()}`, name, width, height,
      marginTop: margins.top, marginBottom: margins.bottom, marginLeft: margins.left, marginRight: margins.right, orientation,
    };
    const list = [...saved, preset];
    setSaved(list);
    storeSavedPresets(db, list).then(
      () => {
        notify('success', `Saved preset "${name}"`);
        setNaming(false);
        setPresetName('');
        form.setPresetId(preset.id);
      },
      () => notify('error', 'Failed to save preset'),
    );
  };

  const remove = (preset: SavedLabelPreset) => {
    const list = saved.filter((p) => p.id !== preset.id);
    setSaved(list);
    if (form.presetId === preset.id) form.setPresetId(CUSTOM_PRESET_ID);
    storeSavedPresets(db, list).then(
      () => notify('info', 'Preset removed'),
      () => undefined,
    );
  };
  return { saved, naming, setNaming, presetName, setPresetName, save, remove };
}

/**
 * While the dialog is open: Escape closes it (and the naming row), Enter
 * prints unless a field has the focus or a preset is being named.
 */
export function useSetupKeys(isOpen: boolean, print: () => void, onClose: () => void, naming: boolean, setNaming: (naming: boolean) => void): void {
  const printRef = useRef(print);
  printRef.current = print;
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const namingRef = useRef(naming);
  namingRef.current = naming;
  const setNamingRef = useRef(setNaming);
  setNamingRef.current = setNaming;

  useEffect(() => {
    if (!isOpen) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        setNamingRef.current(false);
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
}

export interface SetupPdfJob {
  form: SetupForm;
  labelType: SetupLabelType;
  data: LabelPreviewData;
  code: string;
}

/** Save as PDF: the plain barcode and QR images of the preview's code, made while the dialog is open. */
export function useSetupPdf(isOpen: boolean, { form, labelType, data, code }: SetupPdfJob) {
  const [pdfBusy, setPdfBusy] = useState(false);
  const hiddenBars = useMemo(() => (isOpen ? barcodeSvg(code, 'CODE128', PLAIN_BARCODE) : ''), [isOpen, code]);
  const hiddenQr = useQr(isOpen ? code : '', 300, true);

  const savePdf = async () => {
    setPdfBusy(true);
    try {
      const { width, height, margins, copies } = form;
      await exportLabelPdf({ width, height, margins, copies, labelType, data, barcodeSvg: hiddenBars, qrPng: hiddenQr }, notify);
    } finally {
      setPdfBusy(false);
    }
  };
  return { pdfBusy, savePdf };
}
