// Built-in reference data of the product form: common HSN and SAC codes with
// their GST rates, and typical items of each kind of shop with usual prices.
// Both only feed the form's suggestions; nothing here is written to the
// database until the shopkeeper saves a product.

export interface HsnReferenceRow {
  hsn: string;
  description: string;
  gst_rate: number;
  type: 'GOODS' | 'SERVICE';
  commonUnit: string;
  category: string;
}

export interface SampleItem {
  name: string;
  category: string;
  unit: string;
  hsn: string;
  gst_rate: number;
  item_type: string;
  default_mrp: number;
  default_selling_price: number;
  default_purchase_price: number;
  default_purity?: string;
  is_service?: true;
}

type ReferenceTuple = [hsn: string, description: string, gstRate: number, type: HsnReferenceRow['type'], unit: string, category: string];

const reference = (rows: ReferenceTuple[]): readonly HsnReferenceRow[] =>
  Object.freeze(
    rows.map(([hsn, description, gst_rate, type, commonUnit, category]) => Object.freeze({ hsn, description, gst_rate, type, commonUnit, category })),
  );

export const HSN_REFERENCE: readonly HsnReferenceRow[] = reference([
  ['1006', 'Rice (Basmati, Sona Masoori, Parboiled)', 0, 'GOODS', 'KG', 'Grocery'],
  ['100630', 'Packaged & Pre-labeled Branded Rice', 5, 'GOODS', 'KG', 'Grocery'],
  ['1001', 'Wheat and Meslin Grain', 0, 'GOODS', 'KG', 'Grocery'],
  ['1101', 'Wheat Flour / Atta / Maida (Packaged)', 5, 'GOODS', 'KG', 'Grocery'],
  ['0713', 'Dried Pulses & Dals (Toor, Moong, Chana, Urad)', 0, 'GOODS', 'KG', 'Grocery'],
  ['0401', 'Fresh Milk & Cream (Unpackaged/Loose)', 0, 'GOODS', 'LTR', 'Dairy'],
  ['0402', 'Packaged Milk, Milk Powder & Condensed Milk', 5, 'GOODS', 'LTR', 'Dairy'],
  ['0405', 'Butter, Pure Ghee, Dairy Spreads', 12, 'GOODS', 'KG', 'Dairy'],
  ['0406', 'Cheese and Curd Products (Packaged)', 12, 'GOODS', 'KG', 'Dairy'],
  ['0902', 'Tea, Black Tea, Green Tea', 5, 'GOODS', 'PKT', 'Beverages'],
  ['0901', 'Coffee Beans, Roasted & Instant Coffee', 5, 'GOODS', 'PKT', 'Beverages'],
  ['0910', 'Spices, Ginger, Saffron, Turmeric, Masala', 5, 'GOODS', 'PKT', 'Grocery'],
  ['1512', 'Sunflower, Safflower & Cottonseed Edible Oil', 5, 'GOODS', 'LTR', 'Grocery'],
  ['1514', 'Mustard Oil, Rapeseed Oil, Colza Oil', 5, 'GOODS', 'LTR', 'Grocery'],
  ['1701', 'Cane Sugar, Refined White Sugar', 5, 'GOODS', 'KG', 'Grocery'],
  ['1905', 'Biscuits, Bread, Rusks, Pastries & Cakes', 18, 'GOODS', 'PKT', 'Bakery'],
  ['2106', 'Namkeen, Bhujia, Ready-to-eat Food Preparations', 12, 'GOODS', 'PKT', 'Packaged Snacks'],
  ['2201', 'Packaged Drinking Mineral Water', 18, 'GOODS', 'BOTTLE', 'Beverages'],
  ['2202', 'Aerated Cold Drinks, Energy Drinks & Sodas', 28, 'GOODS', 'CAN', 'Beverages'],
  ['3004', 'Medicaments / Pharmaceutical Formulations (Tablets, Syrups, Injections)', 12, 'GOODS', 'STRIP', 'Pharmacy'],
  ['3003', 'Medicaments for Therapeutic or Prophylactic Uses (Bulk/Non-pack)', 12, 'GOODS', 'BOX', 'Pharmacy'],
  ['3006', 'Pharmaceutical Goods (First-Aid Kits, Surgical Sutures, Dental Gel)', 12, 'GOODS', 'BOX', 'Healthcare'],
  ['9018', 'Medical Instruments, Syringes, Needles, Stethoscopes, BP Monitors', 12, 'GOODS', 'PCS', 'Healthcare Equipment'],
  ['3002', 'Human Blood, Vaccines, Toxins, Cultures', 5, 'GOODS', 'VIAL', 'Pharmacy'],
  ['3005', 'Bandages, Gauze, Adhesive Plasters, Medicated Cotton', 12, 'GOODS', 'ROLL', 'Healthcare'],
  ['3304', 'Beauty / Makeup Preparations, Skincare, Lipsticks, Powders', 18, 'GOODS', 'PCS', 'Cosmetics'],
  ['3305', 'Hair Preparations, Shampoos, Hair Oils, Hair Dyes', 18, 'GOODS', 'BOTTLE', 'Cosmetics'],
  ['3306', 'Oral Hygiene, Toothpaste, Dental Floss, Mouthwash', 18, 'GOODS', 'TUBE', 'Personal Care'],
  ['3401', 'Bath Soaps, Toilet Soap Bars, Body Wash', 18, 'GOODS', 'PCS', 'Personal Care'],
  ['3402', 'Detergent Powders, Dishwashing Liquids & Floor Cleaners', 18, 'GOODS', 'PKT', 'Household FMCG'],
  ['6109', 'T-Shirts, Singlets & Vests (Knitted/Crocheted)', 5, 'GOODS', 'PCS', 'Apparel'],
  ['6203', "Men's Suits, Trousers, Jeans, Shirts & Jackets", 5, 'GOODS', 'PCS', 'Apparel'],
  ['6204', "Women's Kurtis, Dresses, Sarees, Leggings & Skirts", 5, 'GOODS', 'PCS', 'Apparel'],
  ['6205', "Men's Cotton Formal & Casual Shirts", 5, 'GOODS', 'PCS', 'Apparel'],
  ['6211', 'Tracksuits, Swimwear, Sportswear & Uniforms', 12, 'GOODS', 'PCS', 'Apparel'],
  ['6403', 'Footwear with Leather Upper Soles & Formal Shoes', 12, 'GOODS', 'PAIR', 'Footwear'],
  ['6404', 'Sports Shoes, Sneakers, Canvas & Rubber Footwear', 12, 'GOODS', 'PAIR', 'Footwear'],
  ['6402', 'Slippers, Sandals & Casual Flip-Flops', 12, 'GOODS', 'PAIR', 'Footwear'],
  ['7113', 'Articles of Jewellery & Parts (Gold, Silver, Platinum BIS Hallmark)', 3, 'GOODS', 'GMS', 'Jewellery'],
  ['7117', 'Imitation Jewellery, 18K PVD Anti-Tarnish 316L Stainless Steel', 3, 'GOODS', 'PCS', 'Jewellery'],
  ['7108', 'Gold Bars, Bullion & Coins (Unwrought/Semi-manufactured)', 3, 'GOODS', 'GMS', 'Precious Metals'],
  ['7106', 'Silver Bullion, Coins & Sheets', 3, 'GOODS', 'GMS', 'Precious Metals'],
  ['7102', 'Diamonds, Non-Industrial Unworked or Cut/Polished', 1.5, 'GOODS', 'PCS', 'Gemstones'],
  ['8517', 'Smartphones, Mobile Phones & Cellular Network Apparatus', 18, 'GOODS', 'PCS', 'Electronics'],
  ['8504', 'Mobile Fast Chargers, Power Adapters & Inverters', 18, 'GOODS', 'PCS', 'Electronics'],
  ['8544', 'USB Data Cables, Type-C Cables, Wiring & Electric Cords', 18, 'GOODS', 'PCS', 'Electronics'],
  ['8518', 'Headphones, Earphones, TWS Earbuds & Bluetooth Speakers', 18, 'GOODS', 'PCS', 'Electronics'],
  ['8471', 'Laptops, Portable Computers, Tablets & CPUs', 18, 'GOODS', 'PCS', 'Electronics'],
  ['8528', 'Computer Monitors & Smart LED Televisions', 18, 'GOODS', 'PCS', 'Electronics'],
  ['9983', 'IT, Software, Technical, Design & Consulting Services', 18, 'SERVICE', 'HRS', 'Services'],
  ['9987', 'Maintenance, Repair & Servicing of Goods & Hardware', 18, 'SERVICE', 'JOB', 'Services'],
  ['9988', 'Job Work, Tailoring, Custom Manufacturing & Processing', 5, 'SERVICE', 'JOB', 'Services'],
  ['9997', 'Other Miscellaneous Services (Delivery, Packaging, Labor)', 18, 'SERVICE', 'JOB', 'Services'],
]);

/** [name, category, unit, hsn, GST %, item kind, [MRP, selling, purchase], specification text] */
type SampleTuple = [string, string, string, string, number, string, [number, number, number], string?];

const samples = (rows: SampleTuple[], service = false): readonly SampleItem[] =>
  Object.freeze(
    rows.map(([name, category, unit, hsn, gst_rate, item_type, [mrp, selling, purchase], purity]) => {
      const item: SampleItem = {
        name,
        category,
        unit,
        hsn,
        gst_rate,
        item_type,
        default_mrp: mrp,
        default_selling_price: selling,
        default_purchase_price: purchase,
      };
      if (purity !== undefined) item.default_purity = purity;
      if (service) item.is_service = true;
      return Object.freeze(item);
    }),
  );

/** Typical items per shop kind, keyed by business-segment id plus `services`, in the order searched for a general store. */
export const SEGMENT_SAMPLE_CATALOG: Readonly<Record<string, readonly SampleItem[]>> = Object.freeze({
  kirana: samples([
    ['Basmati Rice Premium (Loose/Bag)', 'Grocery', 'KG', '1006', 0, 'loose_grocery', [120, 110, 90]],
    ['Toor Dal / Arhar Dal Super Clean', 'Grocery', 'KG', '0713', 0, 'loose_grocery', [160, 150, 130]],
    ['Moong Dal Dhuli (Yellow)', 'Grocery', 'KG', '0713', 0, 'loose_grocery', [140, 130, 110]],
    ['Chana Dal Super Grade', 'Grocery', 'KG', '0713', 0, 'loose_grocery', [110, 100, 85]],
    ['Chakki Fresh Whole Wheat Atta 10kg', 'Grocery', 'BAG', '1101', 5, 'standard', [420, 395, 350]],
    ['Refined Sunflower Oil 1 Litre Pouch', 'Cooking Oils', 'LTR', '1512', 5, 'standard', [145, 135, 120]],
    ['Cold Pressed Kachi Ghani Mustard Oil 1L', 'Cooking Oils', 'LTR', '1514', 5, 'standard', [165, 155, 138]],
    ['Pure Cow Desi Ghee 1 Litre Jar', 'Dairy', 'BOTTLE', '0405', 12, 'standard', [650, 610, 540]],
    ['Refined White Sugar (Loose/Pack)', 'Grocery', 'KG', '1701', 5, 'loose_grocery', [48, 44, 39]],
    ['Iodized Crystal/Powder Salt 1kg', 'Grocery', 'PKT', '2501', 0, 'standard', [28, 26, 21]],
    ['CTC Premium Dust Tea Leaf 500g', 'Beverages', 'PKT', '0902', 5, 'standard', [260, 240, 205]],
    ['Haldi Powder / Turmeric 200g', 'Spices', 'PKT', '0910', 5, 'standard', [65, 58, 46]],
    ['Red Chilli Powder / Lal Mirch 200g', 'Spices', 'PKT', '0910', 5, 'standard', [85, 76, 62]],
    ['Dhaniya Powder / Coriander 200g', 'Spices', 'PKT', '0910', 5, 'standard', [60, 52, 40]],
    ['Garam Masala Special Blend 100g', 'Spices', 'PKT', '0910', 5, 'standard', [90, 80, 65]],
    ['Roasted Spiced Aloo Bhujia / Namkeen 400g', 'Packaged Snacks', 'PKT', '2106', 12, 'standard', [110, 100, 82]],
    ['Butter Digestive Cookies / Biscuits', 'Bakery', 'PKT', '1905', 18, 'standard', [40, 36, 29]],
    ['Packaged Drinking Mineral Water 1L', 'Beverages', 'BOTTLE', '2201', 18, 'standard', [20, 20, 12]],
    ['Natural Mineral Bath Soap 125g (Pack of 3)', 'Personal Care', 'PCS', '3401', 18, 'standard', [150, 135, 110]],
    ['Washing Powder / Detergent 1kg', 'Household FMCG', 'PKT', '3402', 18, 'standard', [140, 125, 100]],
  ]),
  pharmacy: samples([
    ['Azithromycin Tablets IP 500mg (3 Tabs)', 'Pharmacy', 'STRIP', '3004', 12, 'pharmacy', [125, 115, 80], 'Batch: AZ-9021 • Exp: 11/27 • Rx: Schedule H1 • Salt: Azithromycin 500mg'],
    ['Amoxicillin & Potassium Clavulanate 625mg', 'Pharmacy', 'STRIP', '3004', 12, 'pharmacy', [210, 190, 135], 'Batch: AMX-442 • Exp: 06/27 • Rx: Schedule H1 • Salt: Amox 500mg + Clav 125mg'],
    ['Cough & Bronchial Relief Syrup 100ml', 'Pharmacy', 'BOTTLE', '3004', 12, 'pharmacy', [110, 99, 68], 'Batch: CS-118 • Exp: 08/27 • Rx: Schedule G • Salt: Dextromethorphan + Chlorpheniramine'],
    ['Oral Rehydration Salts (ORS) Lemon 21.8g', 'Healthcare', 'PKT', '3004', 12, 'pharmacy', [22, 20, 14], 'Batch: ORS-55 • Exp: 12/28 • Rx: OTC • Salt: WHO Formula Electrolytes'],
    ['Digital Infrared Forehead & Body Thermometer', 'Healthcare Equipment', 'PCS', '9018', 12, 'standard', [1499, 1199, 750]],
    ['Fully Automatic Upper Arm Blood Pressure Monitor', 'Healthcare Equipment', 'PCS', '9018', 12, 'standard', [2499, 1999, 1350]],
    ['Medicated Elastic Roller Bandage 10cm x 4m', 'Healthcare', 'ROLL', '3005', 12, 'standard', [85, 75, 45]],
    ['Sterile Disposable Syringe with Needle 5ml', 'Healthcare Equipment', 'PCS', '9018', 12, 'standard', [15, 12, 6]],
  ]),
  jewelry: samples([
    ['18K PVD Anti-Tarnish Waterproof Cuban Chain', 'Jewellery', 'PCS', '7117', 3, 'jewelry', [1499, 999, 380], '18K PVD Anti-Tarnish'],
    ['18K PVD Anti-Tarnish Clover Bracelet (Waterproof)', 'Jewellery', 'PCS', '7117', 3, 'jewelry', [1299, 799, 290], '18K PVD Anti-Tarnish'],
    ['18K PVD Anti-Tarnish Sleek Stackable Ring', 'Jewellery', 'PCS', '7117', 3, 'jewelry', [799, 499, 180], '18K PVD Anti-Tarnish'],
    ['18K PVD Anti-Tarnish Roman Numeral Bangle', 'Jewellery', 'PCS', '7117', 3, 'jewelry', [1699, 1199, 420], '18K PVD Anti-Tarnish'],
    ['22K (916) BIS Hallmarked Gold Plain Bangle', 'Jewellery', 'GMS', '7113', 3, 'jewelry', [65000, 61500, 58000], '22K (916)'],
    ['22K (916) BIS Hallmarked Floral Gold Ring', 'Jewellery', 'GMS', '7113', 3, 'jewelry', [28000, 26500, 24800], '22K (916)'],
    ['22K (916) Lightweight Daily Wear Gold Chain', 'Jewellery', 'GMS', '7113', 3, 'jewelry', [52000, 49200, 46000], '22K (916)'],
    ['925 Sterling Silver Cubic Zirconia Solitaire Ring', 'Jewellery', 'PCS', '7113', 3, 'jewelry', [2499, 1799, 850], '925 Silver'],
    ['925 Sterling Silver Traditional Payal / Anklet (Pair)', 'Jewellery', 'PAIR', '7113', 3, 'jewelry', [4500, 3800, 2900], '925 Silver'],
    ['18K (750) Real Diamond Solitaire Pendant 0.25ct', 'Jewellery', 'PCS', '7113', 3, 'jewelry', [32000, 28500, 22000], '18K (750)'],
  ]),
  clothing: samples([
    ['Oversized Bio-Wash Pure Cotton T-Shirt', 'Apparel', 'PCS', '6109', 5, 'clothing', [999, 699, 320], 'Size: L • Fabric: 100% Bio-Wash Cotton • Color: Black'],
    ['Slim Fit Pure Linen Casual Shirt', 'Apparel', 'PCS', '6205', 5, 'clothing', [1899, 1399, 720], 'Size: 40 (M) • Fabric: 100% Pure Linen • Color: White'],
    ['Stretchable Slim Tapered Denim Jeans', 'Apparel', 'PCS', '6203', 5, 'clothing', [2299, 1599, 780], 'Size: 32 • Fabric: Cotton Stretch Denim • Color: Dark Indigo'],
    ['Embroidered Anarkali Cotton Kurti Set', 'Apparel', 'SET', '6204', 5, 'clothing', [2499, 1799, 950], 'Size: XL • Fabric: Rayon Cotton • Color: Maroon'],
    ['Traditional Kanjeevaram Jacquard Silk Saree', 'Apparel', 'PCS', '6204', 5, 'clothing', [3999, 2899, 1450], 'Size: Free Size • Fabric: Art Silk • Color: Gold & Red'],
    ['4-Way Stretch High Waist Ankle Length Leggings', 'Apparel', 'PCS', '6204', 5, 'clothing', [599, 449, 210], 'Size: Free Size • Fabric: 95% Cotton 5% Spandex • Color: Black'],
    ['Men Pure Cotton Formal Trousers', 'Apparel', 'PCS', '6203', 5, 'clothing', [1699, 1199, 580], 'Size: 34 • Fabric: Poly-Viscose Cotton • Color: Navy Blue'],
    ['Fleece Lined Winter Hooded Sweatshirt', 'Apparel', 'PCS', '6109', 12, 'clothing', [1799, 1299, 620], 'Size: L • Fabric: 320 GSM Cotton Fleece • Color: Olive Green'],
  ]),
  electronics: samples([
    ['Braided 65W Fast Charging Type-C to Type-C Cable', 'Electronics', 'PCS', '8544', 18, 'standard', [599, 299, 95]],
    ['Super Fast Dual Port PD 33W Wall Adapter Charger', 'Electronics', 'PCS', '8504', 18, 'standard', [1299, 699, 260]],
    ['TWS Wireless Bluetooth Earbuds with ANC (ENC Mic)', 'Audio', 'PCS', '8518', 18, 'standard', [2999, 1499, 650]],
    ['20000mAh 22.5W Fast Charging Power Bank', 'Electronics', 'PCS', '8504', 18, 'standard', [2499, 1399, 720]],
    ['9D Full Coverage Curved Tempered Glass Screen Protector', 'Mobile Accessories', 'PCS', '8517', 18, 'standard', [299, 149, 28]],
    ['Wireless Bluetooth 10W Portable Bass Speaker', 'Audio', 'PCS', '8518', 18, 'standard', [1999, 999, 430]],
  ]),
  footwear: samples([
    ['Genuine Leather Slip-On Formal Loafers', 'Footwear', 'PAIR', '6403', 12, 'clothing', [2999, 1999, 980], 'Size: 8 • Material: Genuine Leather • Color: Tan Brown'],
    ['Lightweight Breathable Mesh Running Sneakers', 'Footwear', 'PAIR', '6404', 12, 'clothing', [1999, 1299, 610], 'Size: 9 • Material: Mesh / EVA • Color: All Black'],
    ['Comfort Memory Foam Slides / Casual Slippers', 'Footwear', 'PAIR', '6402', 12, 'clothing', [799, 499, 190], 'Size: 7 • Material: Ultra EVA • Color: Slate Grey'],
    ['Water Resistant Laptop Backpack 30 Litre', 'Bags & Luggage', 'PCS', '4202', 18, 'standard', [1899, 1199, 540]],
  ]),
  cosmetics: samples([
    ['Vitamin C Brightening Face Wash 100ml', 'Skincare', 'TUBE', '3304', 18, 'standard', [299, 249, 140]],
    ['SPF 50+ PA++++ Ultra Matte Sunscreen Gel 50g', 'Skincare', 'TUBE', '3304', 18, 'standard', [499, 425, 260]],
    ['Long Lasting Transferproof Liquid Lipstick 5ml', 'Cosmetics', 'PCS', '3304', 18, 'standard', [399, 320, 165]],
    ['Keratin Smooth & Anti-Frizz Hair Shampoo 400ml', 'Haircare', 'BOTTLE', '3305', 18, 'standard', [449, 380, 235]],
    ['Long Lasting Eau De Parfum Luxury Fragrance 100ml', 'Fragrances', 'BOTTLE', '3303', 18, 'standard', [1499, 999, 450]],
  ]),
  services: samples(
    [
      ['Hardware Repair & Diagnostic Service', 'Services', 'JOB', '9987', 18, 'standard', [500, 500, 0]],
      ['Custom Apparel Tailoring & Alteration Charge', 'Services', 'JOB', '9988', 5, 'standard', [350, 350, 0]],
      ['Jewellery Polishing & Ultrasonic Cleaning Service', 'Services', 'JOB', '9988', 18, 'jewelry', [200, 200, 0]],
      ['Express Local Home Delivery Service', 'Services', 'JOB', '9997', 18, 'standard', [60, 50, 0]],
      ['Technical Consultation & Setup Support (per hr)', 'Services', 'HRS', '9983', 18, 'standard', [1000, 800, 0]],
    ],
    true,
  ),
});
