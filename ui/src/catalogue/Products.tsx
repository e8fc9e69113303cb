// The Products route: the shop's catalogue with search and pages, the product
// form, the stock adjustment dialog and Scan-to-Stock. A scanner on the list
// opens the scanned product, starts a new one with the code, or (with
// Scan-to-Stock on) adds one unit. Accountants see the list read-only.

import { Barcode, ClipboardList, Package, PackageSearch, Pencil, Plus, ScanLine, Search, ShieldCheck, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router-dom';
import { playScanChime, useBarcodeScanDetector } from '../billing';
import { formatCurrency } from '../shell/money';
import { dbService } from '../shell/dbService';
import { showConfirm, showError } from '../shell/dialogs';
import { Pagination } from '../shell/Pagination';
import { useAppStore } from '../shell/store';
import { countOf } from '../shell/counts';
import { ScreenHeader } from '../shell/ScreenHeader';
import { loadBusinessType, loadCatalogue, loadVendors, type Vendor } from './catalogueData';
import type { CatalogueProduct } from './catalogueProduct';
import { canDeleteProducts, createProductActions } from './productActions';
import { ProductFormModal } from './ProductFormModal';
import { clampPage, filterProducts, labelMode, listScanAction, searchIndex, specTone, stockTone } from './productList';
import { StockAdjustmentModal } from './StockAdjustmentModal';
import './products.css';

const PAGE_SIZE = 10;
const notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => useAppStore.getState().addToast(type, message);

interface FormTarget {
  product: CatalogueProduct | null;
  initialBarcode: string;
}

/** A read of the screen; a failure goes to the console and leaves its list as it was. */
async function readOr<T>(read: Promise<T>, what: string): Promise<T | null> {
  try {
    return await read;
  } catch (error) {
    console.error(`Failed to load ${what}`, error);
    return null;
  }
}

export default function Products() {
  const user = useAppStore((s) => s.currentUser);
  const role = user?.role;
  const isAccountant = role === 'Accountant';
  const canDelete = canDeleteProducts(role);
  const navigate = useNavigate();

  const [products, setProducts] = useState<CatalogueProduct[]>([]);
  const [vendors, setVendors] = useState<Vendor[]>([]);
  const [businessType, setBusinessType] = useState('general');
  const [loaded, setLoaded] = useState(false);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(PAGE_SIZE);
  const [form, setForm] = useState<FormTarget | null>(null);
  const [adjusting, setAdjusting] = useState<CatalogueProduct | null>(null);
  const [scanToStock, setScanToStock] = useState(false);
  const productsRef = useRef<CatalogueProduct[]>([]);
  productsRef.current = products;

  const actions = useMemo(
    () =>
      createProductActions({
        db: dbService,
        notify,
        confirm: showConfirm,
        error: showError,
        chime: playScanChime,
        user: () => useAppStore.getState().currentUser,
      }),
    [],
  );

  const reloadProducts = useCallback(async () => {
    const rows = await readOr(loadCatalogue(dbService), 'products');
    if (rows) setProducts(rows);
    setLoaded(true);
  }, []);

  useEffect(() => {
    void reloadProducts();
    void readOr(loadVendors(dbService), 'vendors').then((rows) => rows && setVendors(rows));
    void readOr(loadBusinessType(dbService), 'business type').then((value) => value && setBusinessType(value));
  }, [reloadProducts]);

  const index = useMemo(() => searchIndex(products), [products]);
  const shown = useMemo(() => filterProducts(index, search), [index, search]);
  const currentPage = clampPage(page, shown.length, pageSize);
  useEffect(() => {
    if (currentPage !== page) setPage(currentPage);
  }, [currentPage, page]);
  const rows = shown.slice((currentPage - 1) * pageSize, currentPage * pageSize);

  const openForm = (product: CatalogueProduct | null, initialBarcode = '') => setForm({ product, initialBarcode });

  const onScan = async (scanned: string) => {
    // A question or message of the shell above the list takes no scans either.
    if (document.querySelector('.qz-dialog-backdrop:not(.closing)')) return;
    const scan = listScanAction(productsRef.current, scanned, scanToStock);
    if (!scan) return;
    if (scan.action === 'restock') {
      const next = await actions.restockByScan(scan.product, scanned.trim());
      if (next !== null) setProducts((list) => list.map((p) => (p.id === scan.product.id ? { ...p, stock: next } : p)));
      return;
    }
    playScanChime();
    if (scan.action === 'edit') {
      openForm(scan.product);
      notify('info', `Found "${scan.product.name}". Opening edit modal.`);
    } else {
      openForm(null, scan.code);
      notify('info', `New barcode detected: ${scan.code}. Enter details to save.`);
    }
  };

  useBarcodeScanDetector({ onScan: (code) => void onScan(code), enabled: loaded && !isAccountant && form === null && adjusting === null });

  const toggleScanToStock = () => {
    const on = !scanToStock;
    setScanToStock(on);
    if (on) {
      playScanChime();
      notify('info', 'Scan-to-Stock enabled. Scan barcodes to restock.');
    } else {
      notify('info', 'Scan-to-Stock disabled.');
    }
  };

  const onDelete = async (product: CatalogueProduct) => {
    if (await actions.deleteProduct(product)) await reloadProducts();
  };

  return (
    <div className="cat-screen">
      <ScreenHeader icon={Package} title="Products" line={`Manage inventory, pricing, and stock. ${countOf(shown.length, 'item')}`}>
        {isAccountant ? (
          <span className="cat-audit-badge">
            <ShieldCheck size={16} /> Inventory &amp; Stock Audit (Read-Only)
          </span>
        ) : (
          <>
            <button
              type="button"
              role="switch"
              aria-checked={scanToStock}
              className={`cat-switch ${scanToStock ? 'on' : ''}`}
              title="When enabled, scanning an existing product with a barcode scanner increments stock by 1 without opening modals."
              onClick={toggleScanToStock}
            >
              <ScanLine size={16} />
              <span>Scan-to-Stock</span>
              <span className="cat-switch-track" aria-hidden="true">
                <span className="cat-switch-knob" />
              </span>
            </button>
            <button type="button" className="cat-add" onClick={() => openForm(null)}>
              <Plus size={18} /> Add Product
            </button>
          </>
        )}
      </ScreenHeader>

      <div className="cat-card">
        <div className="cat-toolbar">
          <div className="cat-search">
            <Search size={17} className="cat-search-icon" />
            <input
              type="search"
              aria-label="Search products"
              placeholder="Search by name, SKU, barcode, category, or brand..."
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setPage(1);
              }}
            />
          </div>
        </div>

        <div className="cat-table-wrap">
          <table className="cat-table">
            <thead>
              <tr>
                <th>Product</th>
                <th>SKU / HSN</th>
                <th>Stock</th>
                <th className="num">Price</th>
                <th className="num cat-gst">GST</th>
                <th className="actions">Actions</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((p) => (
                <ProductRow
                  key={p.id}
                  product={p}
                  isAccountant={isAccountant}
                  canDelete={canDelete}
                  onLabel={() => navigate('/barcode-generator', { state: { product: p, mode: labelMode(p) } })}
                  onAdjust={() => setAdjusting(p)}
                  onEdit={() => openForm(p)}
                  onDelete={() => void onDelete(p)}
                />
              ))}
            </tbody>
          </table>
          {loaded && shown.length === 0 && (
            <div className="cat-empty">
              <span className="cat-empty-icon">
                <PackageSearch size={28} />
              </span>
              <strong>No products found</strong>
              <span>Add your first product to get started</span>
            </div>
          )}
        </div>
        <Pagination currentPage={currentPage} totalItems={shown.length} itemsPerPage={pageSize} onPageChange={setPage} onItemsPerPageChange={setPageSize} />
      </div>

      {form && !isAccountant && (
        <ProductFormModal
          product={form.product}
          initialBarcode={form.initialBarcode}
          businessType={businessType}
          allProducts={products}
          vendors={vendors}
          actions={actions}
          onClose={() => setForm(null)}
          onSave={() => {
            setSearch('');
            void reloadProducts();
          }}
        />
      )}
      {adjusting && !isAccountant && (
        <StockAdjustmentModal product={adjusting} actions={actions} onClose={() => setAdjusting(null)} onSave={() => void reloadProducts()} />
      )}
    </div>
  );
}

interface ProductRowProps {
  product: CatalogueProduct;
  isAccountant: boolean;
  canDelete: boolean;
  onLabel(): void;
  onAdjust(): void;
  onEdit(): void;
  onDelete(): void;
}

function RowAction({ label, tone, onClick, children }: { label: string; tone: string; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" className={`cat-row-action ${tone}`} title={label} aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}

function ProductRow({ product: p, isAccountant, canDelete, onLabel, onAdjust, onEdit, onDelete }: ProductRowProps) {
  const selling = p.selling_price ?? 0;
  const mrp = p.mrp ?? 0;
  const gross = p.gross_weight ?? 0;
  return (
    <tr>
      <td className="cat-product-cell">
        <div className="cat-product-name">
          <span className="cat-strong">{p.name}</span>
          {p.purity && (
            <span className={`cat-spec ${specTone(p)}`} title={p.purity}>
              {p.purity}
            </span>
          )}
          {gross !== 0 && <span className="cat-weight">{gross}g</span>}
        </div>
        <div className="cat-sub">
          {p.category}
          {p.brand ? ` • ${p.brand}` : ''}
        </div>
      </td>
      <td className="cat-codes">
        <div className="cat-mono" title={p.sku || undefined}>
          {p.sku || '—'}
        </div>
        <div className="cat-sub">HSN: {p.hsn || '—'}</div>
      </td>
      <td>
        {p.is_service ? (
          <span className="cat-stock service">Service (No Stock)</span>
        ) : (
          <span className={`cat-stock ${stockTone(p)}`}>
            {p.stock ?? 0} {p.unit || 'pcs'}
          </span>
        )}
      </td>
      <td className="num">
        <div className="cat-strong">{formatCurrency(selling)}</div>
        {mrp > selling && <s className="cat-sub">{formatCurrency(mrp)}</s>}
        {/* Under the price where the window is too narrow for a GST column. */}
        <div className="cat-sub cat-gst-under">GST {p.gst_rate ?? 0}%</div>
      </td>
      <td className="num cat-gst">{p.gst_rate ?? 0}%</td>
      <td className="actions">
        <div className="cat-row-actions">
          <RowAction label="Generate Barcode / Tag" tone="label" onClick={onLabel}>
            <Barcode size={16} />
          </RowAction>
          {!isAccountant && !p.is_service && (
            <RowAction label="Adjust Stock / Physical Count Audit" tone="adjust" onClick={onAdjust}>
              <ClipboardList size={16} />
            </RowAction>
          )}
          {!isAccountant && (
            <RowAction label="Edit Product" tone="edit" onClick={onEdit}>
              <Pencil size={16} />
            </RowAction>
          )}
          {canDelete && (
            <RowAction label="Delete Product (Owner/Admin Only)" tone="delete" onClick={onDelete}>
              <Trash2 size={16} />
            </RowAction>
          )}
        </div>
      </td>
    </tr>
  );
}
