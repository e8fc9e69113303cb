// The studio's outputs: the print jobs of the retail designer and of the
// jewellery designer (handed to the setup dialog), the vector PDF saved from
// the dialog and the SVG of the code image.

import { saveFileWithPrompt } from '../shell/files';
import { buildLabelPdf, labelPdfFileName, type LabelPdfInput } from './labelPdf';
import { buildJewelryTagMarkup, buildRetailLabelMarkup, labelSizeCss, tagSizeCss, type LabelKind } from './labelMarkup';
import { JEWELRY_TAG_PRESETS, presetAt, tagPageSize } from './labelPresets';
import { JEWELRY_CONTAINER_ID, jewelryPreviewData, RETAIL_CONTAINER_ID, retailPreviewData, type LabelPrintJob } from './labelPrint';
import { currentPreset, type StudioState } from './studioRules';

type Notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => void;

export const NO_CODE_TEXT = 'Please enter a barcode or SKU to generate labels';

/** The retail or pharmacy print job, or the reason there is none. */
export function buildRetailLabelPrint(state: StudioState, kind: LabelKind, codeSvg: string): LabelPrintJob | { error: string } {
  if (state.fields.code === '' && state.format !== 'rx_dosage') return { error: NO_CODE_TEXT };
  const preset = currentPreset(state);
  const fields = state.fields;
  return {
    markup: { html: (count) => buildRetailLabelMarkup({ fields, kind, preset, codeSvg, count }), css: labelSizeCss(preset) },
    containerId: RETAIL_CONTAINER_ID,
    labelType: state.mode === 'pharmacy' ? 'pharmacy' : preset.type === 'a4' ? 'a4' : 'retail',
    currentPageSize: preset.pageSize,
    copies: state.copies,
    previewData: retailPreviewData(fields, state.selected, state.symbology),
  };
}

/** The jewellery tag print job. */
export function buildJewelryTagPrint(state: StudioState, qrSvg: string, barcodeSvg: string): LabelPrintJob {
  const preset = presetAt(JEWELRY_TAG_PRESETS, state.tagPresetIndex);
  const fields = state.fields;
  return {
    markup: { html: (count) => buildJewelryTagMarkup({ fields, preset, qrSvg, barcodeSvg, count }), css: tagSizeCss(preset) },
    containerId: JEWELRY_CONTAINER_ID,
    labelType: 'jewelry',
    currentPageSize: tagPageSize(preset),
    copies: state.jewelryCopies,
    previewData: jewelryPreviewData(fields, state.selected),
  };
}

/** Writes the label's vector PDF through the save dialog and names the file written; a cancelled save says nothing. */
export async function exportLabelPdf(input: LabelPdfInput, notify: Notify): Promise<void> {
  try {
    const bytes = buildLabelPdf(input).output('arraybuffer');
    const name = labelPdfFileName(input.data, input.width, input.height);
    const saved = await saveFileWithPrompt(new Uint8Array(bytes), name, { description: 'PDF Document (*.pdf)', mimeType: 'application/pdf', extension: 'pdf' });
    if (saved) notify('success', `Vector PDF saved: ${saved}`);
  } catch (err) {
    console.error('Vector PDF generation error:', err);
    const message = err instanceof Error && err.message ? err.message : typeof err === 'string' && err ? err : 'Unknown error';
    notify('error', `Failed to generate PDF: ${message}`);
  }
}

/** Saves the code image shown under the retail preview as "<code>.svg"; nothing without one. */
export async function exportLabelSvg(holder: Element | null, code: string): Promise<void> {
  const svg = holder?.querySelector('svg');
  if (!svg) return;
  const text = new XMLSerializer().serializeToString(svg);
  await saveFileWithPrompt(text, `${code || 'label'}.svg`, {
    description: 'Scalable Vector Graphics (*.svg)',
    mimeType: 'image/svg+xml;charset=utf-8',
    extension: 'svg',
  });
}
