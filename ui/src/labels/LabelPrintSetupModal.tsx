// The print setup dialog every label print and PDF passes through: sticker
// size from the paper presets or typed, orientation, copies, the printer's
// margin offsets, the user's own saved presets, a live preview, then Print
// Labels or Save as PDF. It stays mounted with the studio, so margins, guides
// and the naming row keep their values between openings.

import { useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { dbService } from '../shell/dbService';
import { useDialogFocus } from '../shell/dialogFocus';
import type { LabelPreviewData } from './labelPrint';
import { MarginOffsets, OrientationAndCopies, PaperPresets, SavedPresetChips, SavePresetRow, SetupFooter, SetupHeader, SizeFields } from './labelSetupParts';
import { StickerPreview } from './labelSetupPreview';
import type { LabelsDb } from './labelsData';
import { marginText, type SetupLabelType } from './printSetup';
import { useSavedPresets, useSetupForm, useSetupKeys, useSetupPdf } from './useLabelSetup';
import './labelSetup.css';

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

export function LabelPrintSetupModal({ isOpen, onClose, onPrint, labelType = 'retail', currentPageSize, copies: askedCopies = 1, previewData = {}, db = dbService }: LabelPrintSetupModalProps) {
  const form = useSetupForm(isOpen, currentPageSize, askedCopies, labelType);
  const presets = useSavedPresets(isOpen, db, form);
  const [guides, setGuides] = useState(true);
  const { width, height, margins, copies } = form;

  const print = () => {
    onPrint({ pageSize: `${width}mm ${height}mm`, margins: marginText(margins), copies });
    onClose();
  };
  const dialogRef = useRef<HTMLDivElement>(null);
  // Mounted while closed: the focus is taken each time it opens.
  // Enter prints unless a field has the focus, so the dialog opens with the focus on itself.
  useDialogFocus(dialogRef, isOpen, true);
  useSetupKeys(isOpen, print, onClose, presets.naming, presets.setNaming);

  const previewCode = previewData.barcode || previewData.tagId || 'QZ-1001-9876';
  const pdf = useSetupPdf(isOpen, { form, labelType, data: previewData, code: previewCode });

  if (!isOpen) return null;

  return createPortal(
    <div className="lps-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={dialogRef} className="lps-panel" role="dialog" aria-modal="true" aria-label="Label & Barcode Print Setup">
        <SetupHeader width={width} height={height} onClose={onClose} />
        <div className="lps-body">
          <div className="lps-controls">
            <PaperPresets form={form} />
            <SavedPresetChips presets={presets} form={form} />
            <SizeFields form={form} />
            <OrientationAndCopies form={form} />
            <MarginOffsets form={form} />
            <SavePresetRow presets={presets} form={form} />
          </div>
          <StickerPreview
            width={width}
            height={height}
            margins={margins}
            copies={copies}
            labelType={labelType}
            data={previewData}
            code={previewCode}
            guides={guides}
            onToggleGuides={() => setGuides((g) => !g)}
          />
        </div>
        <SetupFooter copies={copies} pdfBusy={pdf.pdfBusy} onClose={onClose} onPdf={() => void pdf.savePdf()} onPrint={print} />
      </div>
    </div>,
    document.body,
  );
}
