// The search field both screens of this folder draw alike.

import { Search } from 'lucide-react';

/** A search field; every change also sends the list back to its first page. */
export function SearchBox({ value, placeholder, onChange }: { value: string; placeholder: string; onChange(text: string): void }) {
  return (
    <div className="cust-search">
      <Search size={16} className="cust-search-icon" />
      <input value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}
