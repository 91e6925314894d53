// A chained hash table keyed by small integer ids. Entries are taken from blocks
// of 336 that never move, so a value slot stays valid while the table grows.
#ifndef QVLIB_QVLOG_SPARSEARRAY_H
#define QVLIB_QVLOG_SPARSEARRAY_H

#include <cstddef>
#include <cstdint>
#include <vector>

// next links the entry either into a bucket chain or into the free list, never both at once.
template <class V, class K> struct SparseArrayEntry {
    SparseArrayEntry* next;
    V value;
    K key;
};

template <class V, class K, class E = SparseArrayEntry<V, K>> class SparseArray {
public:
    static const unsigned kBlockSize = 336;

    // The table starts with 256 empty buckets (mask 255) and one block of 336 free entries.
    SparseArray() : m_buckets(nullptr), m_mask(255), m_count(0), m_free(nullptr), m_default()
    {
        m_buckets = new E*[m_mask + 1]();
        AllocateEntries(kBlockSize);
    }

    ~SparseArray()
    {
        delete[] m_buckets;
        for (E* block : m_blocks)
            delete[] block;
    }

    SparseArray(const SparseArray&) = delete;
    SparseArray& operator=(const SparseArray&) = delete;

    // The chain link where the key is, or where it was inserted; null when absent
    // and no insertion was asked for.
    E** Lookup(K key, bool insert)
    {
        // The bucket is the key's low bits: with mask 255, key 300 lands in bucket 44.
        E** link = &m_buckets[static_cast<uint32_t>(key) & m_mask];
        while (*link) {
            if ((*link)->key == key)
                return link;
            link = &(*link)->next;
        }
        if (!insert)
            return nullptr;
        if (!m_free)
            AllocateEntries(kBlockSize);
        E* entry = m_free;
        m_free = entry->next;
        entry->next = nullptr;
        entry->key = key;
        // A recycled entry may still hold the value it had when it was removed or cleared, so it
        // is reset to the default.
        entry->value = m_default;
        *link = entry;
        ++m_count;
        return link;
    }

    V& operator[](K key)
    {
        // The entry is taken before any Grow. Grow only relinks entries, so the reference returned
        // below stays valid.
        E* entry = *Lookup(key, true);
        // Growth happens once there are more entries than buckets: the 257th entry in 256 buckets
        // doubles the table to 512.
        if (m_count > m_mask)
            Grow();
        return entry->value;
    }

    // Unlike operator[], this never inserts; it copies the value out.
    bool Find(K key, V& value) const
    {
        E* entry = m_buckets[static_cast<uint32_t>(key) & m_mask];
        for (; entry; entry = entry->next) {
            if (entry->key == key) {
                value = entry->value;
                return true;
            }
        }
        return false;
    }

    bool Remove(K key, V& value)
    {
        E** link = Lookup(key, false);
        if (!link)
            return false;
        E* entry = *link;
        *link = entry->next;
        value = entry->value;
        // The entry goes to the head of the free list, so the next insertion reuses it first.
        entry->next = m_free;
        m_free = entry;
        --m_count;
        return true;
    }

    // Every entry returns to the free list. Blocks and the grown bucket count are kept.
    void Clear()
    {
        for (uint32_t b = 0; b <= m_mask; ++b) {
            E* entry = m_buckets[b];
            while (entry) {
                E* next = entry->next;
                entry->next = m_free;
                m_free = entry;
                entry = next;
            }
            m_buckets[b] = nullptr;
        }
        m_count = 0;
    }

    void AllocateEntries(unsigned count)
    {
        E* block = new E[count]();
        m_blocks.push_back(block);
        // Linking from the back leaves block[0] at the head, so entries are handed out in index
        // order, and the block's last entry leads into the earlier free list.
        for (unsigned i = count; i > 0; --i) {
            block[i - 1].next = m_free;
            m_free = &block[i - 1];
        }
    }

    void Grow()
    {
        // The mask doubles plus one (255 to 511), so key 300 moves from bucket 44 to bucket 300.
        uint32_t newMask = m_mask * 2 + 1;
        E** buckets = new E*[newMask + 1]();
        for (uint32_t b = 0; b <= m_mask; ++b) {
            E* entry = m_buckets[b];
            while (entry) {
                E* next = entry->next;
                E** head = &buckets[static_cast<uint32_t>(entry->key) & newMask];
                // Each entry is pushed onto the head of its new chain, which can reverse the order
                // within a chain.
                entry->next = *head;
                *head = entry;
                entry = next;
            }
        }
        delete[] m_buckets;
        m_buckets = buckets;
        m_mask = newMask;
    }

    unsigned GetCount() const { return m_count; }
    uint32_t GetMask() const { return m_mask; }

    // Forward iteration: buckets 0 to mask, each chain from its head.
    class iterator {
    public:
        iterator(const SparseArray* owner, uint32_t bucket, E* entry) : m_owner(owner), m_bucket(bucket), m_entry(entry)
        {
            Settle();
        }
        E& operator*() const { return *m_entry; }
        E* operator->() const { return m_entry; }
        iterator& operator++()
        {
            m_entry = m_entry->next;
            if (!m_entry) {
                ++m_bucket;
                Settle();
            }
            return *this;
        }
        // Only entry pointers are compared, so any iterator that has run past the last bucket
        // equals end().
        bool operator==(const iterator& other) const { return m_entry == other.m_entry; }
        bool operator!=(const iterator& other) const { return m_entry != other.m_entry; }

    private:
        void Settle()
        {
            // Moves to the first non-empty bucket at or after m_bucket; it leaves m_entry null
            // when none is left.
            while (!m_entry && m_bucket <= m_owner->m_mask) {
                m_entry = m_owner->m_buckets[m_bucket];
                if (!m_entry)
                    ++m_bucket;
            }
        }
        const SparseArray* m_owner;
        uint32_t m_bucket;
        E* m_entry;
    };

    iterator begin() const { return iterator(this, 0, nullptr); }
    iterator end() const { return iterator(this, m_mask + 1, nullptr); }

private:
    // Each block is one new[] array, freed only in the destructor, which is why entries never
    // move.
    std::vector<E*> m_blocks;
    E** m_buckets;
    uint32_t m_mask;
    unsigned m_count;
    E* m_free;
    V m_default;
};

#endif
