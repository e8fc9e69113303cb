// Name suggestions of the product form: the shop's own products first, then
// typical items of its kinds of shop, then HSN/SAC reference rows, so that a
// shopkeeper rarely has to look up a tax code.

import type { CatalogueProduct } from './catalogueProduct';
import { HSN_REFERENCE, SEGMENT_SAMPLE_CATALOG, type SampleItem } from './hsnReference';

export interface CatalogSuggestion {
  source: 'SAVED_CATALOG' | 'VERIFIED_REFERENCE';
  name: string;
  category: string;
  brand: string;
  unit: string;
  hsn: string;
  gst_rate: number;
  item_type: string;
  is_service: boolean;
  /** Present for own products (as stored, possibly null) and sample items; absent for reference rows. */
  purchase_price?: number | null;
  selling_price?: number | null;
  mrp?: number | null;
  purity?: string | null;
  sku?: string;
  barcode?: string;
  existingId?: number;
}

const MIN_QUERY = 2;
const MAX_RESULTS = 10;
const MAX_OWN = 8;
const lower = (value: string | null | undefined) => (value ?? '').toLowerCase();

function ownRecord(p: CatalogueProduct): CatalogSuggestion {
  return {
    source: 'SAVED_CATALOG',
    name: p.name,
    category: p.category || 'General',
    brand: p.brand || '',
    unit: p.unit || 'PCS',
    hsn: p.hsn || '',
    gst_rate: p.gst_rate ?? 0,
    item_type: p.item_type || 'standard',
    is_service: p.is_service,
    purchase_price: p.purchase_price,
    selling_price: p.selling_price,
    mrp: p.mrp,
    purity: p.purity,
    sku: p.sku ?? '',
    barcode: p.barcode ?? '',
    existingId: p.id,
  };
}

function sampleRecord(item: SampleItem): CatalogSuggestion {
  const record: CatalogSuggestion = {
    source: 'VERIFIED_REFERENCE',
    name: item.name,
    category: item.category,
    brand: '',
    unit: item.unit,
    hsn: item.hsn,
    gst_rate: item.gst_rate,
    item_type: item.item_type,
    is_service: item.is_service === true,
    purchase_price: item.default_purchase_price,
    selling_price: item.default_selling_price,
    mrp: item.default_mrp,
  };
  if (item.default_purity !== undefined) record.purity = item.default_purity;
  return record;
}

const REFERENCE_KINDS: Readonly<Record<string, string>> = { '7113': 'jewelry', '7117': 'jewelry', '3004': 'pharmacy' };

/** The sample lists to search, in order: the shop's own kinds, the services, and for a general store every list. */
function candidateItems(shopKinds: readonly string[]): SampleItem[] {
  const ids = shopKinds.length > 0 ? shopKinds : ['general'];
  const lists: (readonly SampleItem[])[] = [];
  for (const id of ids) if (Object.hasOwn(SEGMENT_SAMPLE_CATALOG, id)) lists.push(SEGMENT_SAMPLE_CATALOG[id]);
  lists.push(SEGMENT_SAMPLE_CATALOG.services);
  if (ids.includes('general')) lists.push(...Object.values(SEGMENT_SAMPLE_CATALOG));
  return lists.flat();
}

/** At most ten suggestions for the typed name, at most eight of them the shop's own products. */
export function suggestCatalogItems(query: string, shopKinds: readonly string[], savedProducts: readonly CatalogueProduct[]): CatalogSuggestion[] {
  const q = query.trim().toLowerCase();
  if (q.length < MIN_QUERY) return [];
  const result: CatalogSuggestion[] = [];
  const taken = new Set<string>();

  for (const p of savedProducts) {
    if (result.length >= MAX_OWN) break;
    if (!(lower(p.name).includes(q) || lower(p.sku) === q || lower(p.barcode) === q)) continue;
    result.push(ownRecord(p));
    taken.add(p.name.trim().toLowerCase());
  }

  for (const item of candidateItems(shopKinds)) {
    if (result.length >= MAX_RESULTS) break;
    const key = item.name.trim().toLowerCase();
    if (taken.has(key)) continue;
    if (!(key.includes(q) || item.hsn.includes(q) || item.category.toLowerCase().includes(q))) continue;
    result.push(sampleRecord(item));
    taken.add(key);
  }

  for (const row of HSN_REFERENCE) {
    if (result.length >= MAX_RESULTS) break;
    if (!(row.hsn.startsWith(q) || row.description.toLowerCase().includes(q))) continue;
    const key = `${row.description} [HSN ${row.hsn}]`.toLowerCase();
    if (taken.has(key)) continue;
    taken.add(key);
    result.push({
      source: 'VERIFIED_REFERENCE',
      name: row.description,
      category: row.category,
      brand: '',
      unit: row.commonUnit,
      hsn: row.hsn,
      gst_rate: row.gst_rate,
      item_type: REFERENCE_KINDS[row.hsn] ?? 'standard',
      is_service: row.type === 'SERVICE',
    });
  }
  return result;
}
