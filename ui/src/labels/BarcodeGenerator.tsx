// The label and barcode studio: price stickers, kirana packet labels and
// shelf talkers, medicine labels and jewellery tags. It picks its modes from
// the shop's trades, fills the label from a product, previews it 1:1 and
// hands it to the print setup dialog for printing or a vector PDF.

import { Barcode } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useLocation, useSearchParams } from 'react-router-dom';
import { parseBusinessType } from '../accounts';
import { dbService } from '../shell/dbService';
import { printFailureText } from '../shell/printOutcome';
import { useAppStore } from '../shell/store';
import { ScreenHeader } from '../shell/ScreenHeader';
import { JewelryDesigner } from './JewelryDesigner';
import { LabelPrintSetupModal } from './LabelPrintSetupModal';
import { normalizeLabelProduct, type LabelMode } from './labelFields';
import { chooseLabelKind } from './labelMarkup';
import { buildJewelryTagPrint, buildRetailLabelPrint, exportLabelSvg } from './labelOutput';
import { dispatchLabelPrint, type LabelPrintJob } from './labelPrint';
import { loadLabelProducts, loadStudioSettings } from './labelsData';
import { ProductPicker } from './ProductPicker';
import { RetailDesigner } from './RetailDesigner';
import { applyProductsLoad, applySettingsLoad, availableModes, currentPreset, initialStudioState, pickProduct, requestedMode, switchMode, type StudioState } from './studioRules';
import './labelPrint.css';
import './labels.css';

const notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => useAppStore.getState().addToast(type, message);

/** Prints the labels and says so when the printer did not take them. */
async function printLabels(job: LabelPrintJob | null, pageSize: string, margins: string, copies: number) {
  const outcome = await dispatchLabelPrint(job, pageSize, margins, copies);
  const failure = outcome && printFailureText(outcome);
  if (failure) notify('error', failure);
}

const MODE_BUTTONS: readonly (readonly [LabelMode, string])[] = [
  ['retail', 'Retail & Kirana'],
  ['pharmacy', 'Pharmacy & Rx'],
  ['jewelry', 'Jewelry & Anti-Tarnish'],
];
const MODE_LINES: Readonly<Record<LabelMode, string>> = {
  pharmacy: 'Precision medicine strip barcodes, syrup bottle labels, Rx prescription dosage stickers, and drawer rack talkers.',
  jewelry: 'Precision thermal dumbbell tags, Anti-Tarnish 18K PVD jewelry tags, and barcode/QR labels with phone scanning.',
  retail: 'Precision thermal roll labels, Kirana MRP price stickers, and supermarket shelf-edge rack talkers.',
};

interface NavState {
  mode?: unknown;
  product?: Record<string, unknown>;
}

export default function BarcodeGenerator({ initialMode }: { initialMode?: string }) {
  const location = useLocation();
  const [params] = useSearchParams();
  const nav = (location.state ?? {}) as NavState;
  const tab = params.get('tab');
  const start = { stateMode: nav.mode, tab: tab === 'jewelry' || tab === 'pharmacy' ? tab : null, initialMode };
  const [state, setState] = useState<StudioState>(() => initialStudioState(start));
  const [job, setJob] = useState<LabelPrintJob | null>(null);
  const [setupOpen, setSetupOpen] = useState(false);
  const update = useCallback((change: (s: StudioState) => StudioState) => setState(change), []);

  useEffect(() => {
    let live = true;
    const modeRequested = requestedMode(start) !== null;
    const handed = nav.product && typeof nav.product === 'object' ? normalizeLabelProduct(nav.product) : null;
    void (async () => {
      try {
        const settings = await loadStudioSettings(dbService);
        if (live) setState((s) => applySettingsLoad(s, settings, parseBusinessType(settings.get('businessType')), modeRequested));
      } catch {
        // the defaults stay
        if (live) setState((s) => applySettingsLoad(s, new Map(), parseBusinessType(undefined), modeRequested));
      }
      try {
        const products = await loadLabelProducts(dbService);
        if (live) setState((s) => applyProductsLoad(s, products, handed));
      } catch (err) {
        console.error('[Labels] products could not be read', err);
        if (live && handed) setState((s) => applyProductsLoad(s, [], handed));
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  const modes = availableModes(state.trades);
  const openJob = (next: LabelPrintJob) => {
    setJob(next);
    setSetupOpen(true);
  };
  const printRetail = (codeSvg: string) => {
    const kind = chooseLabelKind(state.format, currentPreset(state).id, state.fields);
    const result = buildRetailLabelPrint(state, kind, codeSvg);
    if ('error' in result) notify('error', result.error);
    else openJob(result);
  };

  return (
    <div className="ls-screen">
      <ScreenHeader icon={Barcode} title="Barcode & Label Studio" line={MODE_LINES[state.mode]}>
        {modes.length > 1 && (
          <div className="ls-modes" role="group" aria-label="Label mode">
            {MODE_BUTTONS.filter(([m]) => modes.includes(m)).map(([m, text]) => (
              <button key={m} type="button" className={state.mode === m ? 'on' : ''} aria-pressed={state.mode === m} onClick={() => update((s) => switchMode(s, m))}>
                {text}
                {(m !== 'retail' || state.trades.includes('kirana')) && <i className="ls-dot" title="Store Segment Active" />}
              </button>
            ))}
          </div>
        )}
      </ScreenHeader>

      <div className="ls-body">
        <ProductPicker products={state.products} mode={state.mode} selectedId={state.selected?.id ?? null} onPick={(p) => update((s) => pickProduct(s, p))} />
        {state.designer === 'jewelry' ? (
          <JewelryDesigner state={state} update={update} onPrint={(qr, bars) => openJob(buildJewelryTagPrint(state, qr, bars))} />
        ) : (
          <RetailDesigner state={state} update={update} onPrint={printRetail} onSvg={(holder) => void exportLabelSvg(holder, state.fields.code)} />
        )}
      </div>

      <LabelPrintSetupModal
        isOpen={setupOpen}
        onClose={() => setSetupOpen(false)}
        onPrint={({ pageSize, margins, copies }) => void printLabels(job, pageSize, margins, copies)}
        labelType={job?.labelType}
        currentPageSize={job?.currentPageSize}
        copies={job?.copies}
        previewData={job?.previewData}
      />
    </div>
  );
}
