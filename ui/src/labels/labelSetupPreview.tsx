// The print setup dialog's live preview: the sticker drawn to scale with its
// margin guides and content (a retail label or a folded jewellery tag), and
// the size and copies it will print.

import { useMemo } from 'react';
import { formatCurrency } from '../shell/money';
import { barcodeSvg } from './codeImages';
import type { LabelPdfInput } from './labelPdf';
import type { LabelPreviewData } from './labelPrint';
import { anyMargin } from './labelSetupParts';
import { previewBox, type Margins, type SetupLabelType } from './printSetup';

/** The sticker as the print and the PDF will lay it out. */
interface StickerPreviewProps extends Omit<LabelPdfInput, 'barcodeSvg' | 'qrPng'> {
  code: string;
  /** Kept by the dialog, which stays mounted while closed, so the choice lasts between openings. */
  guides: boolean;
  onToggleGuides(): void;
}

export function StickerPreview({ width, height, margins, copies, labelType, data, code, guides, onToggleGuides }: StickerPreviewProps) {
  const box = previewBox(width, height);
  return (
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
          onClick={onToggleGuides}
        >
          Margin Guides
        </button>
      </div>
      <div className="lps-stage">
        <div className="lps-sticker" style={{ width: box.width, height: box.height }}>
          {guides && anyMargin(margins) && <MarginGuide width={width} height={height} margins={margins} />}
          <StickerContent labelType={labelType} data={data} code={code} boxHeight={box.height} />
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
  );
}

function MarginGuide({ width, height, margins }: { width: number; height: number; margins: Margins }) {
  return (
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
  );
}

function StickerContent({ labelType, data, code, boxHeight }: { labelType: SetupLabelType; data: LabelPreviewData; code: string; boxHeight: number }) {
  const barHeight = Math.min(32, Math.max(20, Math.round(boxHeight * 0.35)));
  const bars = useMemo(() => barcodeSvg(code, 'CODE128', { width: 1.2, height: barHeight, margin: 0 }), [code, barHeight]);
  if (labelType === 'jewelry') return <JewelryTag data={data} />;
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

function JewelryTag({ data }: { data: LabelPreviewData }) {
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
