// The pieces both screens of this folder draw alike: the heading with its
// icon, and the search field.

import { Search, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

export function ScreenHead({ icon: Icon, title, line, children }: { icon: LucideIcon; title: string; line: string; children?: ReactNode }) {
  return (
    <header className="cust-head">
      <span className="cust-head-icon">
        <Icon size={22} />
      </span>
      <div className="cust-title">
        <h1>{title}</h1>
        <p>{line}</p>
      </div>
      {children}
    </header>
  );
}

/** A search field; every change also sends the list back to its first page. */
export function SearchBox({ value, placeholder, onChange }: { value: string; placeholder: string; onChange(text: string): void }) {
  return (
    <div className="cust-search">
      <Search size={16} className="cust-search-icon" />
      <input value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}
