// Writes .pcap capture files for the capture tests, the benchmark and the demo, through
// libpcap's own writer (pcap_open_dead + pcap_dump), so that the files are what a real
// capture would have saved.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace capturepeer {

class PcapFile {
public:
    explicit PcapFile(const std::string& path, int linkType = DLT_EN10MB, int snapLength = 65535)
    {
        m_dead = pcap_open_dead(linkType, snapLength);
        if (!m_dead)
            throw std::runtime_error("pcap_open_dead failed");
        m_dumper = pcap_dump_open(m_dead, path.c_str());
        if (!m_dumper) {
            const std::string error = pcap_geterr(m_dead);
            pcap_close(m_dead);
            throw std::runtime_error("cannot write " + path + ": " + error);
        }
    }
    ~PcapFile() { close(); }
    PcapFile(const PcapFile&) = delete;
    PcapFile& operator=(const PcapFile&) = delete;

    // One record; the time stamp counts up by `stepMicroseconds` per record.
    void add(const std::vector<uint8_t>& frame, int64_t stepMicroseconds = 1000)
    {
        pcap_pkthdr header{};
        m_time += stepMicroseconds;
        header.ts.tv_sec = static_cast<time_t>(m_time / 1000000);
        header.ts.tv_usec = static_cast<suseconds_t>(m_time % 1000000);
        header.caplen = static_cast<bpf_u_int32>(frame.size());
        header.len = static_cast<bpf_u_int32>(frame.size());
        pcap_dump(reinterpret_cast<u_char*>(m_dumper), &header, frame.data());
    }

    void close()
    {
        if (m_dumper)
            pcap_dump_close(m_dumper);
        if (m_dead)
            pcap_close(m_dead);
        m_dumper = nullptr;
        m_dead = nullptr;
    }

private:
    pcap_t* m_dead = nullptr;
    pcap_dumper_t* m_dumper = nullptr;
    int64_t m_time = int64_t{1'700'000'000} * 1000000;
};

}  // namespace capturepeer
