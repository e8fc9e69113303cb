// A `products` row as the catalogue screen holds it. Empty columns stay null,
// because the form tells "no value" (start from a default) from a stored 0.

export interface CatalogueProduct {
  id: number;
  name: string;
  sku: string | null;
  barcode: string | null;
  category: string | null;
  brand: string | null;
  unit: string | null;
  hsn: string | null;
  item_type: string | null;
  purity: string | null;
  huid: string | null;
  purchase_price: number | null;
  selling_price: number | null;
  mrp: number | null;
  stock: number | null;
  low_stock_alert: number | null;
  reorder_level: number | null;
  gst_rate: number | null;
  gross_weight: number | null;
  net_weight: number | null;
  stone_weight: number | null;
  making_charge: number | null;
  is_service: boolean;
  default_vendor_id: number | null;
  created_at: string | null;
}

const textOrNull = (value: unknown): string | null => (value === null || value === undefined || value === '' ? null : String(value));

/** A finite number, else null (null, empty text and text that is no number). */
export function numberOrNull(value: unknown): number | null {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

export function normalizeCatalogueRow(row: Record<string, unknown>): CatalogueProduct {
  const vendor = numberOrNull(row.default_vendor_id);
  return {
    id: Number(row.id) || 0,
    name: row.name === null || row.name === undefined ? '' : String(row.name),
    sku: textOrNull(row.sku),
    barcode: textOrNull(row.barcode),
    category: textOrNull(row.category),
    brand: textOrNull(row.brand),
    unit: textOrNull(row.unit),
    hsn: textOrNull(row.hsn),
    item_type: textOrNull(row.item_type),
    purity: textOrNull(row.purity),
    huid: textOrNull(row.huid),
    purchase_price: numberOrNull(row.purchase_price),
    selling_price: numberOrNull(row.selling_price),
    mrp: numberOrNull(row.mrp),
    stock: numberOrNull(row.stock),
    low_stock_alert: numberOrNull(row.low_stock_alert),
    reorder_level: numberOrNull(row.reorder_level),
    gst_rate: numberOrNull(row.gst_rate),
    gross_weight: numberOrNull(row.gross_weight),
    net_weight: numberOrNull(row.net_weight),
    stone_weight: numberOrNull(row.stone_weight),
    making_charge: numberOrNull(row.making_charge),
    is_service: (numberOrNull(row.is_service) ?? 0) !== 0,
    default_vendor_id: vendor !== null && vendor > 0 ? vendor : null,
    created_at: textOrNull(row.created_at),
  };
}

/** The unit as the list and the dialogs show it beside a quantity. */
export const shownUnit = (product: Pick<CatalogueProduct, 'unit'>, fallback: string): string => product.unit || fallback;
