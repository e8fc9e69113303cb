// The product form's panels for jewellery, clothing and medicine. The clothing
// and medicine panels keep their sub-fields and write the item's
// specification text from them on every change. Every example is a
// placeholder or an empty first choice: nothing is stored that was not chosen.

import { Gem, Pill, Shirt, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { Field } from './CatalogueModal';
import { GARMENT_SIZES, JEWELRY_PURITIES, RX_SCHEDULES, withCurrent, type Option } from './productOptions';
import type { ClothingFields, MedicineFields, ProductFormValues } from './productForm';

function Panel({ tone, icon: Icon, title, badge, children }: { tone: string; icon: LucideIcon; title: string; badge: string; children: ReactNode }) {
  return (
    <section className={`cat-panel cat-panel-${tone}`}>
      <div className="cat-panel-head">
        <Icon size={16} />
        <h3>{title}</h3>
        <span className="cat-panel-badge">{badge}</span>
      </div>
      <div className="cat-grid">{children}</div>
    </section>
  );
}

function Select({ value, options, blank, onChange }: { value: string; options: readonly Option[]; blank: string; onChange(value: string): void }) {
  return (
    <select className="cat-input" value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{blank}</option>
      {withCurrent(options, value).map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

function SpecLine({ text, fallback }: { text: string; fallback: string }) {
  return (
    <div className="cat-spec-line">
      Label Specification: <strong>{text || fallback}</strong>
    </div>
  );
}

type Change = (patch: Partial<ProductFormValues>) => void;

export function JewelryPanel({ values, onChange }: { values: ProductFormValues; onChange: Change }) {
  const number = (key: keyof ProductFormValues, label: string, step: string, placeholder?: string) => (
    <Field label={label}>
      <input className="cat-input" type="number" min="0" step={step} placeholder={placeholder} value={values[key] as string} onChange={(e) => onChange({ [key]: e.target.value })} />
    </Field>
  );
  return (
    <Panel tone="metal" icon={Gem} title="Jewelry Specifications & BIS Hallmarking" badge="Precious Metal / Anti-Tarnish">
      <Field label="Purity / Metal / Coating">
        <Select value={values.purity} options={JEWELRY_PURITIES} blank="Select purity / metal" onChange={(purity) => onChange({ purity })} />
      </Field>
      <Field label="BIS HUID / Hallmark">
        <input
          className="cat-input"
          maxLength={12}
          placeholder="e.g. AB8912 (optional)"
          value={values.huid}
          onChange={(e) => onChange({ huid: e.target.value.toUpperCase() })}
        />
      </Field>
      {number('making_charge', 'Making Charges (%)', '0.1')}
      {number('gross_weight', 'Gross Weight (GW in grams)', '0.001')}
      {number('net_weight', 'Net Metal Weight (NW in grams)', '0.001')}
      {number('stone_weight', 'Stone Wt / Diamonds (SW)', '0.001', '0.000')}
    </Panel>
  );
}

export function ClothingPanel({ fields, spec, onChange }: { fields: ClothingFields; spec: string; onChange(fields: ClothingFields): void }) {
  return (
    <Panel tone="apparel" icon={Shirt} title="Apparel & Garment Specifications" badge="Clothing / Boutique">
      <Field label="Garment Size">
        <Select value={fields.size} options={GARMENT_SIZES} blank="Select size" onChange={(size) => onChange({ ...fields, size })} />
      </Field>
      <Field label="Color / Shade">
        <input className="cat-input" placeholder="e.g. Navy Blue" value={fields.color} onChange={(e) => onChange({ ...fields, color: e.target.value })} />
      </Field>
      <Field label="Fabric / Material">
        <input className="cat-input" placeholder="e.g. 100% Cotton" value={fields.fabric} onChange={(e) => onChange({ ...fields, fabric: e.target.value })} />
      </Field>
      <SpecLine text={spec} fallback="Standard Apparel" />
    </Panel>
  );
}

export function MedicinePanel({ fields, spec, onChange }: { fields: MedicineFields; spec: string; onChange(fields: MedicineFields): void }) {
  return (
    <Panel tone="medicine" icon={Pill} title="Medicine & Pharmacy Specifications" badge="Healthcare / Drug">
      <Field label="Batch Number">
        <input className="cat-input" placeholder="e.g. B-101" value={fields.batch} onChange={(e) => onChange({ ...fields, batch: e.target.value })} />
      </Field>
      <Field label="Expiry Date (MM/YY)">
        <input className="cat-input" placeholder="e.g. 12/28" maxLength={7} value={fields.expiry} onChange={(e) => onChange({ ...fields, expiry: e.target.value })} />
      </Field>
      <Field label="Rx Schedule Warning">
        <Select value={fields.schedule} options={RX_SCHEDULES} blank="No schedule" onChange={(schedule) => onChange({ ...fields, schedule })} />
      </Field>
      <Field label="Generic Salt / Composition">
        <input className="cat-input" placeholder="e.g. Paracetamol 500mg" value={fields.composition} onChange={(e) => onChange({ ...fields, composition: e.target.value })} />
      </Field>
      <SpecLine text={spec} fallback="Standard Medicine" />
    </Panel>
  );
}
