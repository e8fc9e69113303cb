// The header's search: customers, products and invoices as one list.
import { FileText, LoaderCircle, Package, Search, UserRound, X, type LucideIcon } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { dbService } from '../../shell/dbService';
import { isSearchable, SEARCH_DELAY_MS, searchEverything, type SearchKind, type SearchResult } from './headerSearch';

const KIND_ICONS: Record<SearchKind, LucideIcon> = { customer: UserRound, product: Package, invoice: FileText };

export function GlobalSearch() {
  const navigate = useNavigate();
  const [input, setInput] = useState('');
  const [results, setResults] = useState<SearchResult[]>([]);
  const [searching, setSearching] = useState(false);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const run = useRef(0);

  useEffect(() => {
    if (!isSearchable(input)) {
      run.current++;
      setResults([]);
      setSearching(false);
      setOpen(false);
      return;
    }
    const timer = setTimeout(() => {
      const id = ++run.current;
      setSearching(true);
      setOpen(true);
      void searchEverything(dbService, input).then((found) => {
        if (id !== run.current) return;
        setResults(found);
        setSearching(false);
      });
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [input]);

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const reset = () => {
    setInput('');
    setOpen(false);
  };

  const choose = (result: SearchResult) => {
    reset();
    navigate(result.path, result.state ? { state: result.state } : undefined);
  };

  return (
    <div className="global-search" ref={box}>
      <Search className="search-icon" size={16} aria-hidden="true" />
      <input
        type="search"
        placeholder="Search customers, products, invoices..."
        aria-label="Search customers, products and invoices"
        value={input}
        onChange={(e) => setInput(e.target.value)}
        onFocus={() => {
          if (isSearchable(input) && (results.length > 0 || searching)) setOpen(true);
        }}
        onKeyDown={(e) => {
          if (e.key === 'Escape') reset();
        }}
      />
      {input && (
        <button type="button" className="search-clear" onClick={reset} aria-label="Clear search" title="Clear search">
          <X size={14} aria-hidden="true" />
        </button>
      )}
      {open && (
        <div className="search-results" role="listbox" aria-label="Search results">
          {searching ? (
            <div className="search-empty">
              <LoaderCircle className="spin" size={16} aria-hidden="true" /> Searching...
            </div>
          ) : results.length === 0 ? (
            <div className="search-empty">No results for "{input.trim()}"</div>
          ) : (
            results.map((result) => {
              const Icon = KIND_ICONS[result.type];
              return (
                <button
                  key={`${result.type}-${String(result.id)}`}
                  type="button"
                  role="option"
                  aria-selected="false"
                  className="search-result"
                  onClick={() => choose(result)}
                >
                  <span className={`result-icon kind-${result.type}`}>
                    <Icon size={16} aria-hidden="true" />
                  </span>
                  <span className="result-text">
                    <span className="result-title">{result.title}</span>
                    <span className="result-subtitle">{result.subtitle}</span>
                  </span>
                  <span className="result-kind">{result.type}</span>
                </button>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
