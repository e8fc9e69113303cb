// The label fields of the retail designer: the retail texts and prices, or
// in a shop with a pharmacy trade the medicine details, with the dosage,
// locator and bottle fields of the formats that print them.

import { formatCurrency } from '../shell/money';
import { DOSAGE_CHOICES, FOOD_TIMING_CHOICES, SCHEDULE_CHOICES, type LabelFields, type LabelFormat } from './labelFields';
import { ChoiceField, NumberField, Panel, Switch, TextField } from './studioParts';

interface Props {
  fields: LabelFields;
  format: LabelFormat;
  pharmacyShop: boolean;
  onChange(change: Partial<LabelFields>): void;
}

export function RetailFields({ fields: f, format, pharmacyShop, onChange }: Props) {
  const set = <K extends keyof LabelFields>(key: K) => (value: LabelFields[K]) => onChange({ [key]: value } as Partial<LabelFields>);
  const box = (key: keyof LabelFields, title: string) => <Switch on={Boolean(f[key])} onChange={set(key) as (v: boolean) => void} title={title} />;
  const save = f.mrp - f.offerPrice;
  return (
    <Panel title={pharmacyShop ? 'Medicine & Pharmacy Specifications' : 'Label Text & Pricing Fields'}>
      <div className="ls-fields">
        <TextField
          label={pharmacyShop ? 'Drug / Medicine Brand Name' : 'Product Title'}
          value={f.productTitle}
          onChange={set('productTitle')}
          toggle={<Switch on={f.printName} onChange={set('printName')} label="Print name on label" />}
        />
        <TextField label="SKU / Barcode Code" value={f.code} onChange={set('code')} />
        <NumberField label={pharmacyShop ? 'Selling Price (₹)' : 'Our Offer Price (₹)'} value={f.offerPrice} onChange={set('offerPrice')} toggle={box('showOfferPrice', 'Print offer price')} />
        <NumberField label="MRP Value (₹)" value={f.mrp} onChange={set('mrp')} toggle={box('showMrp', 'Print MRP')} />
        {save > 0 && (
          <div className="ls-savings">
            <Switch on={f.showSaveTag} onChange={set('showSaveTag')} label="Show 'Save' Tag" />
            <span>
              Customer Savings: {formatCurrency(save)} ({Math.round((save / f.mrp) * 100)}% OFF)
            </span>
          </div>
        )}
        {pharmacyShop ? (
          <>
            <TextField label="Batch Number" placeholder="e.g. B2026-90" value={f.batch} onChange={set('batch')} />
            <TextField label="Expiry Date (MM/YY)" placeholder="e.g. 12/2028" value={f.expiry} onChange={set('expiry')} />
            <TextField label="Mfg Date (Optional)" placeholder="e.g. 01/2026" value={f.mfgDate} onChange={set('mfgDate')} />
            <TextField label="Generic Salt / Composition" placeholder="e.g. Paracetamol IP 650mg" value={f.composition} onChange={set('composition')} />
            <ChoiceField label="Rx Schedule Category" value={f.schedule} choices={SCHEDULE_CHOICES} onChange={set('schedule')} />
          </>
        ) : (
          <>
            <TextField label="Net Wt / Pack Size" value={f.netWeight} onChange={set('netWeight')} toggle={box('showNetWeight', 'Print net weight')} />
            <TextField label="Packing Date" value={f.packingDate} onChange={set('packingDate')} toggle={box('showPackingDate', 'Print packing date')} />
            <TextField label="Best Before / Expiry" value={f.bestBefore} onChange={set('bestBefore')} toggle={box('showBestBefore', 'Print best before')} />
            <TextField label="FSSAI Lic. Number" placeholder="14-digit FSSAI" value={f.fssai} onChange={set('fssai')} toggle={box('showFssai', 'Print FSSAI number')} />
          </>
        )}
        {format === 'syrup_bottle' && (
          <>
            <TextField label="Net Volume" value={f.netWeight} onChange={set('netWeight')} />
            <TextField label="Storage Instruction" value={f.storageNote} onChange={set('storageNote')} />
          </>
        )}
        {format === 'pharmacy_rack' && <TextField label="Drawer / Rack / Bin Locator" value={f.rackLocator} onChange={set('rackLocator')} />}
        <Switch on={f.printStoreName} onChange={set('printStoreName')} label="Print Store Name" />
      </div>
      {format === 'rx_dosage' && (
        <div className="ls-subpanel">
          <h4>Rx Prescription Dispensing Details</h4>
          <div className="ls-fields">
            <TextField label="Patient Name" value={f.patient} onChange={set('patient')} />
            <TextField label="Consulting Doctor" value={f.doctor} onChange={set('doctor')} />
            <ChoiceField label="Dosage Schedule" value={f.dosage} choices={DOSAGE_CHOICES} onChange={set('dosage')} />
            <ChoiceField label="Food Timing" value={f.foodTiming} choices={FOOD_TIMING_CHOICES} onChange={set('foodTiming')} />
          </div>
        </div>
      )}
    </Panel>
  );
}
