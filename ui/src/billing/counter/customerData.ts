// The customer picker's write: a customer added at the counter.
import { dbService } from '../../shell/dbService';

const INSERT_CUSTOMER = 'INSERT INTO customers (name, phone, gstin, state, address, balance) VALUES (?, ?, ?, ?, ?, 0)';

export interface NewCustomer {
  name: string;
  phone: string;
  gstin: string;
  state: string;
  address: string;
}

/** Stores the customer with a zero balance; resolves to the database's answer (its new row id). */
export function insertCustomer(customer: NewCustomer) {
  const { name, phone, gstin, state, address } = customer;
  return dbService.execute(INSERT_CUSTOMER, [name, phone, gstin, state, address]);
}
